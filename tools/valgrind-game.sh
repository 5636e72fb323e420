#!/usr/bin/env bash
# Plays a short scripted game with the engine under valgrind's memcheck and
# fails on any memory error or definite leak: start-up with the book files,
# a few moves, a depth-limited search, a timed search with pondering, eval,
# perft, undo, setboard, and quit.
#
#   tools/valgrind-game.sh [path/to/tolvane]     (default: build/tolvane)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
engine="$(realpath "${1:-build/tolvane}")"
[ -x "$engine" ] || { echo "no engine at $engine (build it first)"; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r runtime/* "$work"/ 2>/dev/null || true
# A small table keeps valgrind fast; the tablebases stay off.
printf 'hashsize=1\nlogfile=1\n' >"$work/Tolvane.ini"

cd "$work"
coproc ENGINE {
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --log-file="$work/valgrind.log" "$engine" 2>&1
}
pid="$ENGINE_PID"
to="${ENGINE[1]}"
from="${ENGINE[0]}"

send() { printf '%s\n' "$1" >&"$to"; }
# Reads engine output until a line starts with $1 (at most $2 seconds).
expect() {
  local line
  while IFS= read -r -t "$2" line <&"$from"; do
    case "$line" in "$1"*) echo "  got: $line"; return 0 ;; esac
  done
  echo "no line starting with '$1' within $2 s"
  return 1
}

status=0
{
  send xboard
  send "protover 2"
  expect "feature done=1" 120
  send new
  send "sd 4"
  send e2e4
  expect "move " 300
  send force
  send d2d4
  send eval
  expect "static evaluation of" 120
  send "perft 3"
  expect "perft 3 = " 300
  send undo
  send "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  send hard
  send "st 1"
  send go
  expect "move " 300
  send "sync"   # an illegal move word: answered in every mode
  expect "< Illegal move/command:sync" 120
  send quit
} || status=1

# The engine must end by itself after quit.
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "engine did not end after quit"
  kill "$pid" 2>/dev/null || true
  status=1
fi
wait "$pid" || status=1

grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$work/valgrind.log" || true
if [ $status -ne 0 ]; then
  echo "valgrind-game: FAILED"
  sed -n '1,200p' "$work/valgrind.log"
  exit 1
fi
echo "valgrind-game: ok"
