#!/usr/bin/env bash
# Serves build-web/site (cmake --preset web && cmake --build --preset web) over HTTP, compressed.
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
if [ ! -f "$SITE/index.html" ] || [ ! -f "$SITE/sw.js" ]; then
  echo "serve-web: no site in $SITE; build it with: cmake --preset web && cmake --build --preset web" >&2
  exit 1
fi
echo "serve-web: http://$BIND:$PORT/ (Ctrl-C stops)"
# Each response:
#   - the file's .br or .gz copy beside it when the browser accepts that encoding (Content-Encoding,
#     Vary: Accept-Encoding; the site's build writes them), else the file itself;
#   - an ETag from the bytes sent; a request whose If-None-Match names it gets 304. Dates are never
#     compared: a copy of an older build with newer dates, or a newer one with older dates, is told apart;
#   - content-named files (NAME.HASH.EXT) are kept by browsers for good; every other file (the page,
#     the manifest, sw.js) is revalidated on every use (no-cache).
exec python3 - "$SITE" "$BIND" "$PORT" <<'PY'
import hashlib, http.server, json, mimetypes, os, re, sys, time, urllib.parse
site, bind, port = os.path.realpath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
# SQUADRUN_SERVE_LOG=FILE: one JSON line per response (path, status, body bytes), for the load benchmark.
log_path = os.environ.get("SQUADRUN_SERVE_LOG")
TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".js": "text/javascript",
         ".data": "application/octet-stream", ".html": "text/html; charset=utf-8", ".png": "image/png",
         ".json": "application/json"}
HASHED = re.compile(r"\.[0-9a-f]{16}\.[A-Za-z0-9]+$")
etags = {}  # (path, size, mtime_ns) -> ETag

def etag(path, st):
    key = (path, st.st_size, st.st_mtime_ns)
    if key not in etags:
        h = hashlib.sha256()
        with open(path, "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                h.update(chunk)
        etags[key] = '"%s"' % h.hexdigest()[:32]
    return etags[key]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.serve(body=False)

    def do_GET(self):
        self.serve(body=True)

    def serve(self, body):
        self.sent = 0
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if name.endswith("/"):
            name += "index.html"
        path = os.path.realpath(os.path.join(site, name.lstrip("/")))
        if not path.startswith(site + os.sep) or not os.path.isfile(path) or path.endswith((".br", ".gz")):
            return self.finish_with(404, b"not found\n", {"Content-Type": "text/plain"}, body)
        accepted = {a.split(";")[0].strip() for a in self.headers.get("Accept-Encoding", "").split(",")}
        encoding, sent_path = None, path
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(path + ext):
                encoding, sent_path = enc, path + ext
                break
        st = os.stat(sent_path)
        tag = etag(sent_path, st)
        headers = {"Content-Type": TYPES.get(os.path.splitext(path)[1]) or mimetypes.guess_type(path)[0]
                                   or "application/octet-stream",
                   "ETag": tag, "Vary": "Accept-Encoding",
                   "Cache-Control": "public, max-age=31536000, immutable" if HASHED.search(path) else "no-cache"}
        if encoding:
            headers["Content-Encoding"] = encoding
        if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            return self.finish_with(304, b"", headers, False)
        with open(sent_path, "rb") as f:
            data = f.read()
        self.finish_with(200, data, headers, body)

    def finish_with(self, status, data, headers, body):
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        if status != 304:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if body and data:
            self.wfile.write(data)
            self.sent = len(data)
        if log_path:
            with open(log_path, "a") as f:
                f.write(json.dumps({"path": self.path.split("?")[0], "status": status, "bytes": self.sent,
                                    "t": time.time()}) + "\n")

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer((bind, port), Handler)
server.daemon_threads = True
server.serve_forever()
PY
