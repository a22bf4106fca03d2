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

  // The art set the game will choose for this canvas, by the engine's rule: SDL makes the backing
  // store floor(CSS size x device pixel ratio) (the CSS size rounded, as args() passes it), the canvas
  // is that frame within the portrait limits (at most 2:3, here only the width matters), and the set
  // is the least dense one that the canvas enlarges by at most 5 % (the engine computes in floats).
  function artScaleFor(cssWidth, cssHeight, ratio) {
    var w = Math.floor(Math.max(1, Math.round(cssWidth)) * ratio);
    var h = Math.floor(Math.max(1, Math.round(cssHeight)) * ratio);
    if (w > h * 2 / 3) w = Math.max(1, Math.floor(h * 2 / 3 + 1e-6));
    var perUnit = Math.fround(Math.fround(w) / 640);
    var slack = Math.fround(1.05);
    if (!isFinite(perUnit) || perUnit <= slack) return 1;
    if (perUnit <= Math.fround(2 * slack)) return 2;
    return 3;
  }
  var artScale = artScaleFor(canvas.clientWidth, canvas.clientHeight, window.devicePixelRatio || 1);
  var art = "squadrun-" + artScale + "x";

  // Offline play keeps the art set this page fetched: a first visit fetched it before the worker was
  // in charge, so the worker is asked to keep it once it is.
  function keepArt() {
    if (!("serviceWorker" in navigator)) return;
    navigator.serviceWorker.ready.then(function (registration) {
      if (registration.active) registration.active.postMessage({keepArt: [art + ".data", art + ".js"]});
    });
  }
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.addEventListener("message", function (event) {
      if (event.data && event.data.artKept) window.squadrunArtKept = event.data.artKept;
    });
  }

  // Each file's bytes with their share of the progress bar: the program, the base package (fonts,
  // sounds) and the art set for this canvas.
  var files = [{name: "squadrun.wasm"}, {name: "squadrun-base.data"}, {name: art + ".data"}];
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

  function addScript(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = function () {
        reject(new Error(src + " did not load"));
      };
      document.body.appendChild(script);
    });
  }

  Promise.all(files.map(fetchWithProgress))
    .then(function (buffers) {
      Module.wasmBinary = buffers[0];
      var packages = {};
      files.forEach(function (f, i) {
        if (i > 0) packages[f.name] = buffers[i];
      });
      // Each package's loader asks for its bytes by name.
      Module.getPreloadedPackage = function (name) {
        return packages[name.split("/").pop()] || null;
      };
      Module.artScale = artScale;
      // The packages' loaders first: they register their files to be in place before main() starts.
      return addScript("squadrun-base.js")
        .then(function () {
          return addScript(art + ".js");
        })
        .then(function () {
          return addScript("squadrun.js");
        });
    })
    .then(keepArt)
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
