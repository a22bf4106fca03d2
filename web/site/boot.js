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
      runtimeReady = true;
      whenPlayable();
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

  // This build's files: the name the program and the packages' loaders ask for, the content-named
  // file that holds it, and its size as it arrives (after the server's compression is undone).
  var FILES = @FILES@;
  window.squadrunFiles = FILES;
  // Kept files are named by their content, so one cache serves every build; the worker removes the
  // files no build of its own names. On a first visit the worker is not yet in charge of the page, so
  // the page stores what it fetched itself: nothing is downloaded twice.
  var FILE_CACHE = "squadrun-files";
  function keep(name, response) {
    if (!("caches" in window) || (navigator.serviceWorker && navigator.serviceWorker.controller)) return;
    caches.open(FILE_CACHE).then(function (cache) {
      return cache.put(FILES[name].url, response);
    }).catch(function (err) {
      console.warn("squadrun: " + name + " is not kept for offline play:", err);
    });
  }

  // The program, the base package (fonts, sounds) and the art set for this canvas. The bar counts
  // the bytes that have arrived against the files' own sizes (a compressed response's length says
  // nothing of how many bytes it gives).
  var wanted = ["squadrun.wasm", "squadrun-base.data", art + ".data"];
  var arrived = {};
  var total = 0;
  wanted.forEach(function (name) {
    total += FILES[name].bytes;
  });
  function progress() {
    var loaded = 0;
    wanted.forEach(function (name) {
      loaded += arrived[name] || 0;
    });
    fill.style.width = Math.min(100, (100 * loaded) / total) + "%";
  }
  // The response with a body that counts its bytes into the bar as they are read.
  function counted(name, response) {
    if (!response.ok) throw new Error(name + ": " + response.status);
    if (!response.body || typeof TransformStream === "undefined") return response;
    arrived[name] = 0;
    var body = response.body.pipeThrough(new TransformStream({
      transform: function (chunk, controller) {
        arrived[name] += chunk.length;
        progress();
        controller.enqueue(chunk);
      },
    }));
    return new Response(body, {headers: {"Content-Type": response.headers.get("Content-Type") || ""}});
  }
  function fetchFile(name) {
    return fetch(FILES[name].url).then(function (response) {
      if (response.ok) keep(name, response.clone());
      return counted(name, response);
    });
  }
  function failed(err) {
    show("The game could not be loaded: " + err.message);
  }

  // The program compiles while it downloads; the runtime instantiates the compiled module.
  var compiled = fetchFile("squadrun.wasm").then(function (response) {
    if (WebAssembly.compileStreaming && response.headers.get("Content-Type") === "application/wasm")
      return WebAssembly.compileStreaming(response);
    return response.arrayBuffer().then(function (bytes) {
      return WebAssembly.compile(bytes);
    });
  });
  compiled.catch(failed);
  Module.instantiateWasm = function (imports, done) {
    compiled.then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) {
        done(instance, module);
      });
    }).catch(failed);
    return {};
  };

  var packageNames = wanted.slice(1);
  Promise.all(packageNames.map(function (name) {
    return fetchFile(name).then(function (response) {
      return response.arrayBuffer();
    });
  }))
    .then(function (buffers) {
      var packages = {};
      packageNames.forEach(function (name, i) {
        packages[name] = buffers[i];
      });
      // Each package's loader asks for its bytes by name.
      Module.getPreloadedPackage = function (name) {
        return packages[name.split("/").pop()] || null;
      };
      Module.artScale = artScale;
      // The packages' loaders first: they register their files to be in place before main() starts.
      return addScript(FILES["squadrun-base.js"].url)
        .then(function () {
          return addScript(FILES[art + ".js"].url);
        })
        .then(function () {
          return addScript(FILES["squadrun.js"].url);
        });
    })
    .catch(failed);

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

  // The GPU may go away (a phone reclaiming memory, a driver reset). Losing the WebGL context freezes
  // the game as the background does; the context's default handling is refused so the browser can
  // give it back. The pictures were on the lost GPU and the game keeps no copy of them once uploaded,
  // so a restored context starts the game afresh once the last save is in IndexedDB: the player is
  // back at the menu with everything saved (a battle in progress is lost, as when the page is closed).
  canvas.addEventListener("webglcontextlost", function (event) {
    event.preventDefault();
    if (started && window.squadrun) window.squadrun.background();
  }, false);
  canvas.addEventListener("webglcontextrestored", function () {
    if (!started) return;
    (function wait() {
      if (window.squadrun && window.squadrun.savePending()) return setTimeout(wait, 20);
      location.reload();
    })();
  }, false);

  // One tab plays. The tab that plays holds the lock "squadrun-game" (Web Locks) from its load until it
  // hands over; another tab says the game is open elsewhere and offers to play here. Its PLAY HERE asks
  // the playing tab (over a BroadcastChannel) to stop: that tab stops its loop, waits until its last
  // save is in IndexedDB, and lets the lock go; the new tab then reads the save afresh, so nothing
  // bought in the other tab is lost. A tab that does not answer (frozen, closed mid-way) has its lock
  // taken after a few seconds; a closed tab's lock is let go by the browser.
  var runtimeReady = false;
  var lockHeld = !("locks" in navigator); // without Web Locks every tab plays, as before
  var letGo = null;
  var channel = "BroadcastChannel" in window ? new BroadcastChannel("squadrun") : null;
  var here = document.getElementById("here");
  function whenPlayable() {
    if (!runtimeReady || !lockHeld) return;
    // The save as the last tab to play left it.
    Module.reloadSaves(function () {
      show("TAP TO PLAY");
      cover.classList.add("ready");
    });
  }
  function openElsewhere() {
    cover.classList.remove("ready");
    cover.style.display = "";
    show("The game is open in another tab.");
    here.style.display = "";
  }
  function holding(lock) {
    lockHeld = true;
    here.style.display = "none";
    if (!runtimeReady) show("Loading\u2026");
    whenPlayable();
    return new Promise(function (resolve) {
      letGo = resolve;
    });
  }
  function playHere() {
    if (started) {
      // This tab's game has run and stopped: a fresh page reads the save and takes over.
      sessionStorage.setItem("squadrunPlayHere", "1");
      location.reload();
      return;
    }
    here.style.display = "none";
    show("Waiting for the other tab to save\u2026");
    if (channel) channel.postMessage({playHere: true});
    var waiting = new AbortController();
    var granted = false;
    navigator.locks.request("squadrun-game", {signal: waiting.signal}, function (lock) {
      granted = true;
      return holding(lock);
    }).catch(function () {});
    setTimeout(function () {
      if (granted) return;
      waiting.abort();
      navigator.locks.request("squadrun-game", {steal: true}, holding).catch(function () {});
    }, 5000);
  }
  function handOver() {
    if (!letGo) return;
    var release = letGo;
    letGo = null;
    lockHeld = false;
    if (started) Module.stopGame();
    // The last finished save reaches IndexedDB before the other tab reads it.
    (function wait() {
      if (window.squadrun && window.squadrun.savePending()) return setTimeout(wait, 20);
      release();
      openElsewhere();
    })();
  }
  if (!lockHeld) {
    if (channel) {
      channel.onmessage = function (event) {
        if (event.data && event.data.playHere) handOver();
      };
    }
    var takeOver = sessionStorage.getItem("squadrunPlayHere") === "1";
    sessionStorage.removeItem("squadrunPlayHere");
    // A reload's old page may hold the lock for a moment after this one starts: a short wait tells
    // that from another tab.
    var patience = new AbortController();
    var waited = setTimeout(function () {
      patience.abort();
    }, 1500);
    navigator.locks.request("squadrun-game", {signal: patience.signal}, function (lock) {
      clearTimeout(waited);
      return holding(lock);
    }).catch(function (err) {
      if (err && err.name === "AbortError" && !lockHeld && !letGo && !started) {
        if (takeOver) playHere();
        else openElsewhere();
        return;
      }
      // Taken by a tab that found this one unresponsive.
      letGo = null;
      lockHeld = false;
      if (started) Module.stopGame();
      openElsewhere();
    });
  }
  here.addEventListener("click", function (event) {
    event.stopPropagation();
    playHere();
  });
  here.addEventListener("touchend", function (event) {
    event.stopPropagation();
    event.preventDefault();
    playHere();
  });

  function start(event) {
    // No mouse events may follow the touch: they would land on the game under the cover.
    event.preventDefault();
    if (started || !cover.classList.contains("ready")) return;
    started = true;
    // Saves that the browser may not clear when it runs short of space; asked on the player's gesture,
    // which some browsers look for.
    if (navigator.storage && navigator.storage.persist) {
      window.squadrunPersistAsked = true;
      navigator.storage.persist().then(function (granted) {
        window.squadrunPersisted = granted;
      }).catch(function () {});
    }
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
