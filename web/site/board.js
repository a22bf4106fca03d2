// The boards' line under the game: with ?board=URL&name=NAME in the address the game records its run,
// and when the first battle is over this line offers to send it to that server (?daily=1 plays the
// daily run). A run that cannot be sent waits in the save folder's outbox and goes when the network is
// back, or at the next visit. The game itself never talks to the network on the page.
(function () {
  "use strict";
  var query = new URLSearchParams(location.search);
  var server = (query.get("board") || "").replace(/\/+$/, "");
  var name = query.get("name") || "";
  // The same rule as the game's own for names; a page without both shows no line.
  if (!/^https?:\/\/[^\s/?#]+$/.test(server) || !/^[ -~]{1,20}$/.test(name) || /[<>&"']|^ | $/.test(name)) {
    window.squadrunBoard = null;
    return;
  }
  var daily = query.get("daily") === "1";
  var LINE = 36; // the line's height in CSS pixels: the canvas ends above it, so it covers none of the game
  var line = document.createElement("div");
  line.id = "board-line";
  line.style.cssText =
    "position:fixed;left:0;right:0;bottom:0;height:" + LINE + "px;box-sizing:border-box;z-index:2;display:flex;" +
    "gap:0.8em;justify-content:center;align-items:center;padding:0 0.5em;white-space:nowrap;overflow:hidden;" +
    "background:#1c2414;color:#f3e6c0;font:bold 14px/1.2 'DejaVu Sans',Verdana,sans-serif;";
  var text = document.createElement("span");
  var send = document.createElement("button");
  send.textContent = "Send";
  send.style.cssText = "font:inherit;padding:0.2em 0.9em;border-radius:0.4em;border:0;background:#e0a030;";
  send.hidden = true;
  var link = document.createElement("a");
  link.style.color = "#e0a030";
  line.appendChild(text);
  line.appendChild(send);
  line.appendChild(link);

  function dailyLink() {
    var q = new URLSearchParams(location.search);
    q.set("daily", "1");
    link.href = "?" + q.toString();
    link.textContent = daily ? "" : "Today's daily run";
  }
  function boardLink() {
    link.href = server + "/?name=" + encodeURIComponent(name);
    link.textContent = "See the boards";
  }
  function say(message) {
    text.textContent = message;
  }

  var sending = false;
  function sendAll() {
    var runs = window.squadrun && window.squadrun.boardRuns ? window.squadrun.boardRuns() : [];
    if (!runs.length || sending) return;
    sending = true;
    send.hidden = true;
    say("Sending the run to " + server + "…");
    var sent = [];
    runs
      .reduce(function (chain, run) {
        return chain.then(function () {
          var url = run.note.server + "/api/runs?name=" + encodeURIComponent(run.note.name) +
                    "&board=" + encodeURIComponent(run.note.board);
          return fetch(url, {method: "POST", body: run.recording,
                             headers: {"Content-Type": "text/plain", "X-Run-Report": JSON.stringify(run.note.report)}})
            .then(function (res) {
              return res.json().then(function (body) {
                if (res.status === 202) sent.push(body.id);
                else if (res.status === 429 || res.status >= 500) throw new Error("busy");
                else say("The board refused the run: " + (body.error || res.status));
                window.squadrun.dropBoardRun(run.path);
              });
            });
        });
      }, Promise.resolve())
      .then(function () {
        sending = false;
        if (sent.length) say("Sent as run " + sent.join(", ") + ".");
        boardLink();
      })
      .catch(function () {
        sending = false;
        say("The board cannot be reached: the run waits and goes when it can.");
        send.hidden = false;
      });
  }

  window.addEventListener("online", sendAll);
  window.squadrunBoard = {
    // The game's flags for this page: record the run for the board, the daily run when asked.
    args: function () {
      var list = ["--submit", server, "--name", name];
      if (daily) list.push("--daily");
      return list;
    },
    // The game filed a run (its first battle is over), or the page found runs waiting from before.
    update: function () {
      var runs = window.squadrun && window.squadrun.boardRuns ? window.squadrun.boardRuns() : [];
      if (!runs.length) return;
      say(runs.length === 1 ? "Send this run to the board as " + name + "?" :
          "Send " + runs.length + " runs to the board as " + name + "?");
      send.hidden = false;
    },
  };
  send.addEventListener("click", sendAll);
  say((daily ? "Daily run" : "Runs go") + " to the board as " + name);
  dailyLink();
  // Before the game starts (boot.js sizes the game's device from the canvas when the cover is tapped).
  function place() {
    document.body.appendChild(line);
    var canvas = document.getElementById("canvas");
    if (canvas) canvas.style.height = "calc(100dvh - " + LINE + "px)";
  }
  if (document.body) place();
  else document.addEventListener("DOMContentLoaded", place);
})();
