// The page's side of the program, compiled into squadrun.js (so it sees the runtime's FS, IDBFS,
// callMain and the exported functions). boot.js loads the files and shows the cover; this keeps the
// saves in the browser's IndexedDB and offers window.squadrun to the page and to tests.

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  // The save folder is an IndexedDB-backed folder; its files are read in before main() starts.
  FS.mkdir("/save");
  FS.mount(IDBFS, {}, "/save");
  addRunDependency("squadrun-saves");
  FS.syncfs(true, function (err) {
    if (err) console.warn("squadrun: the saved game could not be read from this browser's storage", err);
    removeRunDependency("squadrun-saves");
  });
});

// Called by the store after every finished save (written, renamed, folder flushed): copies the save
// folder to IndexedDB. One copy runs at a time and a save made during it is copied by the next, so
// the last finished save always gets there; each copy is one IndexedDB transaction, so a page closed
// in the middle keeps the previous save whole.
var squadrunSyncing = false;
var squadrunSyncAgain = false;
Module["onSaveWritten"] = function () {
  if (squadrunSyncing) {
    squadrunSyncAgain = true;
    return;
  }
  squadrunSyncing = true;
  FS.syncfs(false, function (err) {
    squadrunSyncing = false;
    if (err) console.warn("squadrun: the save could not be stored in this browser", err);
    Module["savesStored"] = (Module["savesStored"] || 0) + (err ? 0 : 1);
    // The game's notice tells the player while the browser refuses the save (storage full, a private
    // window); the save there stays as it was, and the next copy that gets there carries everything.
    var why = err ? "The browser's storage refused it (" + (err.name || err.message || String(err)) + ")" : "";
    ccall("squadrun_storage_result", null, ["string"], [why]);
    if (squadrunSyncAgain) {
      squadrunSyncAgain = false;
      Module["onSaveWritten"]();
    }
  });
};

// True while a save is still on its way to IndexedDB.
Module["savePending"] = function () {
  return squadrunSyncing || squadrunSyncAgain;
};

Module["startGame"] = function (args) {
  callMain(args);
};

// Stops the game for good (another tab plays now): no more ticks, so no more saves.
Module["stopGame"] = function () {
  _squadrun_stop();
};

// Reads the save folder from IndexedDB again (another tab may have saved since this page loaded).
Module["reloadSaves"] = function (done) {
  FS.syncfs(true, function (err) {
    if (err) console.warn("squadrun: the saved game could not be read from this browser's storage", err);
    done();
  });
};

function squadrunTakeString(pointer) {
  var text = UTF8ToString(pointer);
  _free(pointer);
  return text;
}

window["squadrun"] = {
  // The state dump (the JSON of --dump-state) as a string.
  "state": function () {
    return squadrunTakeString(_squadrun_state());
  },
  // The scene dump (the JSON of --dump-scene) as a string.
  "scene": function () {
    return squadrunTakeString(_squadrun_scene());
  },
  // The game's back key, as the browser's back button gives it.
  "back": function () {
    _squadrun_back();
  },
  // The art set the game draws with (1, 2 or 3), which must be the one the page fetched.
  "artScale": function () {
    return _squadrun_art_scale();
  },
  // The game in the background (frozen), as a hidden page is.
  "background": function () {
    _squadrun_background();
  },
  // The notice over the game ("" when none shows).
  "notice": function () {
    return squadrunTakeString(_squadrun_notice());
  },
  // True while a finished save is still being copied to IndexedDB.
  "savePending": function () {
    return Module["savePending"]();
  },
};
