#!/usr/bin/env bash
# The WebAssembly build and its page under test: builds dist/web/ (Emscripten
# and the page's pinned npm packages), checks that the web engine's bench
# counts the native engine's nodes and that it answers a UCI dialogue as the
# native engine does, and runs the browser tests in headless
# Chromium (web/test/). Screenshots of the game and the analysis are left in
# build-web/test-artefacts/. Called by tools/extra-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
command -v npm >/dev/null || { echo "npm not found: Node.js with npm is needed for the page" >&2; exit 1; }
# The page's packages as pinned, installed again only when the lockfile is newer
# than the last install; a failed download is tried once more.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && { npm ci --no-audit --no-fund || { sleep 5 && npm ci --no-audit --no-fund; }; } >/dev/null)
fi
tools/build-web.sh
# The same search in WebAssembly: the same node count as the native build.
native=$(cd runtime && ../build/tolvane bench | sed -n 's/^Total nodes: //p')
web=$(cd runtime && node ../build-web/tolvane_node.js bench | sed -n 's/^Total nodes: //p')
echo "bench nodes: native $native, web $web"
[ -n "$native" ] && [ "$native" = "$web" ] || { echo "the web build's bench differs from the native one" >&2; exit 1; }
# The same dialogue to both engines gets the same replies, times and speeds
# aside, and the Threads and Hash options, whose ranges are smaller on the web
# (one thread, a 32-bit address space).
strip() { sed -E 's/ (time|nps|tbhits) [0-9]+//g' | grep -Ev '^option name (Threads|Hash) '; }
dialogue="$PWD/web/test/uci-dialogue.txt"
if ! diff <(cd runtime && ../build/tolvane <"$dialogue" | strip) \
          <(cd runtime && node ../build-web/tolvane_node.js <"$dialogue" | strip); then
  echo "the web engine's UCI replies differ from the native engine's" >&2
  exit 1
fi
echo "UCI dialogue: the web engine answers as the native one"
(cd web && node --test test/)
