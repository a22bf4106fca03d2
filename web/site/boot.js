// Loads the game with a progress bar, shows "TAP TO PLAY", and starts it on that first touch (browsers
// keep sound locked until the player touches the page). Also: the service worker for playing offline,
// the browser's back button as the game's back key, and ?clock=S for tests.
(function () {
  "use strict";
  var cover = document.getElementById("cover");
  var fill = document.getElementById("fill");
  var status = document.getElementById("status");
  var canvas = document.getElementById("canvas");
  var started = false;
  var query = new URLSearchParams(location.search);

  function show(text) {
    status.textContent = text;
  }

  // Offline play: the worker keeps this build's files; a new build's worker replaces them and takes
  // over at once, and a page that has not started playing reloads into the new build.
  if ("serviceWorker" in navigator && (location.protocol === "https:" || location.hostname === "127.0.0.1" ||
                                       location.hostname === "localhost")) {
    var hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener("controllerchange", function () {
      if (hadController && !started) location.reload();
      hadController = true;
    });
    navigator.serviceWorker.register("sw.js", {updateViaCache: "none"}).catch(function (err) {
      console.warn("squadrun: no offline play:", err);
    });
  }

  // Each file's bytes with their share of the progress bar.
  var files = [{name: "squadrun.wasm"}, {name: "squadrun.data"}];
  function progress() {
    var loaded = 0, total = 0;
    files.forEach(function (f) {
      loaded += f.loaded || 0;
      total += f.total || 0;
    });
    fill.style.width = (total ? Math.min(100, (100 * loaded) / total) : 0) + "%";
  }
  function fetchWithProgress(file) {
    return fetch(file.name).then(function (response) {
      if (!response.ok) throw new Error(file.name + ": " + response.status);
      file.total = Number(response.headers.get("Content-Length")) || 0;
      if (!response.body || !file.total) return response.arrayBuffer();
      var reader = response.body.getReader();
      var chunks = [];
      file.loaded = 0;
      function pump() {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(file.loaded);
            var at = 0;
            chunks.forEach(function (c) {
              bytes.set(c, at);
              at += c.length;
            });
            return bytes.buffer;
          }
          chunks.push(part.value);
          file.loaded += part.value.length;
          progress();
          return pump();
        });
      }
      return pump();
    });
  }

  var Module = (window.Module = {
    canvas: canvas,
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    onRuntimeInitialized: function () {
      fill.style.width = "100%";
      show("TAP TO PLAY");
      cover.classList.add("ready");
    },
    onFirstFrame: function () {
      window.squadrunFirstFrameMs = performance.now();
    },
    onGameEnded: function () {
      cover.classList.remove("ready");
      cover.style.display = "";
      show("Thanks for playing. Reload to play again.");
    },
  });

  Promise.all(files.map(fetchWithProgress))
    .then(function (buffers) {
      Module.wasmBinary = buffers[0];
      var data = buffers[1];
      Module.getPreloadedPackage = function () {
        return data;
      };
      var script = document.createElement("script");
      script.src = "squadrun.js";
      document.body.appendChild(script);
    })
    .catch(function (err) {
      show("The game could not be loaded: " + err.message);
    });

  // The canvas fills the viewport in CSS pixels; SDL sizes its backing store in device pixels and the
  // engine keeps the canvas within the portrait limits, with bands beside it.
  function args() {
    var list = ["--res", "/res", "--save-dir", "/save",
                "--device", Math.max(1, Math.round(canvas.clientWidth)) + "x" +
                            Math.max(1, Math.round(canvas.clientHeight))];
    var clock = query.get("clock");
    if (clock !== null && /^[0-9]+$/.test(clock)) list.push("--clock", clock);
    return list;
  }

  // Back: one history entry of our own sits above the page's; the browser's back gesture or button
  // pops it, the game gets its back key, and the entry goes back so the player stays in the game.
  function armBack() {
    history.pushState({squadrun: "game"}, "");
  }
  window.addEventListener("popstate", function () {
    if (!started) return;
    window.squadrun.back();
    armBack();
  });

  function start(event) {
    // No mouse events may follow the touch: they would land on the game under the cover.
    event.preventDefault();
    if (started || !cover.classList.contains("ready")) return;
    started = true;
    cover.style.display = "none";
    armBack();
    canvas.focus();
    Module.startGame(args());
  }
  // A touch's end or a click (a mouse, or a touch whose end was not ours) starts the game; both count
  // as the user's gesture that lets sound play.
  cover.addEventListener("touchend", start);
  cover.addEventListener("click", start);
  cover.addEventListener("keydown", start);
})();
