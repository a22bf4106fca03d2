// Node programs of the wasm build see the real process environment (HOME, XDG_DATA_HOME, the test
// variables), as a native program does; the runtime's default environment is a made-up one.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
