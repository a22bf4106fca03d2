#!/usr/bin/env bash
# Serves build-web/site (cmake --preset web && cmake --build --preset web) over HTTP.
#   bash scripts/serve-web.sh [PORT]        on 127.0.0.1 only (default port 8000)
#   bash scripts/serve-web.sh --lan [PORT]  on this machine's own network address, for a phone on
#                                           the same network (see the README's "Web" section)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SITE=${SQUADRUN_SITE:-$ROOT/build-web/site}
BIND=127.0.0.1
if [ "${1:-}" = "--lan" ]; then
  shift
  # The address of the interface the default route leaves by: what a phone on that network reaches.
  BIND=$(ip -4 route get 1.1.1.1 2>/dev/null | awk '{for (i = 1; i < NF; i++) if ($i == "src") {print $(i + 1); exit}}')
  if [ -z "$BIND" ]; then
    BIND=$(hostname -I 2>/dev/null | awk '{print $1}')
  fi
  if [ -z "$BIND" ]; then
    echo "serve-web: cannot find this machine's network address" >&2
    exit 1
  fi
fi
PORT=${1:-8000}
if [ ! -f "$SITE/index.html" ] || [ ! -f "$SITE/squadrun.wasm" ]; then
  echo "serve-web: no site in $SITE; build it with: cmake --preset web && cmake --build --preset web" >&2
  exit 1
fi
echo "serve-web: http://$BIND:$PORT/ (Ctrl-C stops)"
# The .wasm must go out as application/wasm and the manifest as a web app manifest.
exec python3 - "$SITE" "$BIND" "$PORT" <<'PY'
import functools, http.server, sys
site, bind, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript", ".data": "application/octet-stream"}
    def end_headers(self):
        # The service worker keeps the files for offline play; the browser's own cache must not
        # hand it an older build.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer((bind, port), functools.partial(Handler, directory=site))
server.serve_forever()
PY
