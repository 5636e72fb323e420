#!/usr/bin/env bash
# Serves the page that tools/build-web.sh built (dist/web/) on localhost for
# trying it: http://127.0.0.1:PORT/ (8000 unless given). The engine needs no
# cross-origin isolation (it waits for its commands through Asyncify, not on
# shared memory); the server only has to call .wasm files application/wasm,
# which WebAssembly's streaming compile insists on, and keeps the browser from
# caching an older build.
#
#   tools/serve-web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/../dist/web" 2>/dev/null || { echo "dist/web/ not found: run tools/build-web.sh first" >&2; exit 1; }
port=${1:-8000}
exec python3 -c '
import http.server, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

port = int(sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
print(f"Serving Tolvane on http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C ends)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
' "$port"
