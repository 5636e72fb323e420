#!/usr/bin/env bash
# Tests the Windows build under Wine, against the Linux build (build/tolvane,
# built first by tools/run-tests.sh):
#   1. cross-builds tolvane.exe and the GoogleTest programs (tools/build-windows.sh)
#      and runs the programs under Wine; their engine tests start tolvane.exe
#      with Windows anonymous pipes, as WinBoard does (PeekNamedPipe path);
#   2. feeds both engines the same dialogue through Unix pipes, as xboard does
#      when it starts `wine tolvane.exe` (reader-thread path), and compares
#      every reply byte for byte, timings aside, and the exit statuses;
#   3. checks that a search under Wine reads the next line without blocking;
#   4. prints perft 6 time and bench speed of both builds, measured pair by pair;
#   5. plays a short game under the real xboard: wine tolvane.exe against build/tolvane;
#   6. builds dist/tolvane-win64.zip, unzips it into an empty folder, checks
#      it holds the licences and the Syzygy tables and runs it, there and from
#      another folder (its files then come from its own folder).
# Wine gets a throw-away prefix and WINEDEBUG=-all.
#
#   tools/wine-tests.sh            everything
#   tools/wine-tests.sh --no-build use build-win/ as it is
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
LINUX="$ROOT/build/tolvane"
EXE="$ROOT/build-win/tolvane.exe"
BUILD=1
[ "${1:-}" = "--no-build" ] && BUILD=0

for tool in wine wineboot wineserver x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "wine-tests: $tool is not installed (tools/install-deps.sh --tests)" >&2; exit 2; }
done
[ -x "$LINUX" ] || { echo "wine-tests: build the Linux engine first (build/tolvane)" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-wine-XXXXXX")
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
fail() { echo "wine-tests: FAILED: $*"; failures=$((failures + 1)); }
step() { echo "wine-tests: $*"; }
started=$SECONDS

if [ "$BUILD" = 1 ]; then
  step "cross build"
  tools/build-windows.sh
fi
[ -f "$EXE" ] || { echo "wine-tests: no $EXE" >&2; exit 2; }

step "Wine prefix"
wineboot -i >/dev/null 2>&1
# One server for the whole run, so that each program starts quickly.
wineserver -p >/dev/null 2>&1 || true

step "GoogleTest programs under Wine"
# Deep perft and long games shrink, as in the sanitizer run: the Linux
# build has run them in full, and this run is about the platform.
(cd build-win && TOLVANE_TEST_QUICK=1 ctest --output-on-failure -j"$(nproc)") || fail "GoogleTest programs under Wine"

# A fresh engine folder: the runtime files, as under xboard.
engine_dir() {
  local dir
  dir=$(mktemp -d "$WORK/engine-XXXXXX")
  cp -r runtime/* "$dir/"
  echo "$dir"
}

# Runs one engine (linux or wine) in a fresh folder on a dialogue given as
# text, standard input a Unix pipe; prints its output with timings masked,
# then "exit status N".
run_dialogue() {  # kind input-text
  local kind="$1" input="$2" dir status
  dir=$(engine_dir)
  set +e
  if [ "$kind" = linux ]; then
    (cd "$dir" && printf '%s' "$input" | timeout 120 "$LINUX") > "$dir/out" 2>&1
  else
    (cd "$dir" && printf '%s' "$input" | timeout 120 wine "$EXE") > "$dir/out" 2>&1
  fi
  status=$?
  set -e
  sed -E 's/ in time [0-9]+/ in time T/' "$dir/out"
  echo "exit status $status"
}

compare() {  # name input-text
  local name="$1" input="$2"
  run_dialogue linux "$input" > "$WORK/linux.txt"
  run_dialogue wine "$input" > "$WORK/wine.txt"
  if cmp -s "$WORK/linux.txt" "$WORK/wine.txt"; then
    step "  same replies: $name"
  else
    fail "replies differ: $name"
    diff "$WORK/linux.txt" "$WORK/wine.txt" | head -20 || true
  fi
}

step "same replies through a Unix pipe"
long=$(printf 'x%.0s' $(seq 1 600))
compare "protocol, perft, divide, eval, bad input, quit" "$(printf '%s\n' \
  xboard 'protover 2' new 'perft 5' 'divide 3' eval \
  'setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' 'perft 4' eval \
  'setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1' 'perft 5' eval \
  'setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1' eval \
  'setboard 8/8/8/8' 'usermove e9e4' 'frobnicate' "$long" 'e2e5' new force e2e4 undo \
  'level 40 5 0' 'time 30000' 'otim 30000' 'sd 0' 'st abc' quit)
"
compare "end of input without quit" "$(printf '%s\n' new force e2e4 'perft 3')
"
compare "last line without its line feed" "$(printf 'new\nperft 2')"

step "a search under Wine reads the next line without blocking"
# Analysis for 3 s with nothing to read: a poll that blocked would freeze the
# search at its first poll, so deeper iterations must come. Then "." must be
# answered while it analyses, and quit must end it at once, while the writer
# keeps the pipe open (a FIFO, which Wine shows as a pipe, as it does xboard's).
dir=$(engine_dir)
mkfifo "$dir/in"
(cd "$dir" && timeout 60 wine "$EXE" < in > out 2>&1; echo $? > status) &
engine=$!
exec 3> "$dir/in"
printf 'xboard\nprotover 2\npost\nanalyze\n' >&3
sleep 3
printf '.\nexit\nquit\n' >&3
start=$SECONDS
wait "$engine" || true
took=$((SECONDS - start))
exec 3>&-
status=$(cat "$dir/status" 2>/dev/null || echo none)
depth=$(awk '/^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ / && $1 > d { d = $1 } END { print d + 0 }' "$dir/out")
if [ "$status" = 0 ] && [ "$took" -le 10 ] && [ "$depth" -ge 5 ] && grep -q '^update command not implemented' "$dir/out"; then
  step "  analysed to depth $depth, answered '.', quit ${took}s after it was sent"
else
  fail "analysis under Wine: status $status, depth $depth, quit took ${took}s"
  tail -5 "$dir/out"
fi

step "speed, Linux build against wine tolvane.exe, pair by pair"
bench_line() {  # kind -> "nodes nps"
  local dir out
  dir=$(engine_dir)
  if [ "$1" = linux ]; then out=$(cd "$dir" && "$LINUX" bench); else out=$(cd "$dir" && wine "$EXE" bench); fi
  echo "$out" | awk '/^Total nodes:/ { n = $3 } /[Nn]odes\/s|nps/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+$/) s = $i } END { print n, s }'
}
perft_ms() {  # kind -> milliseconds of perft 6
  local dir input='perft 6
quit
'
  dir=$(engine_dir)
  if [ "$1" = linux ]; then
    (cd "$dir" && printf '%s' "$input" | "$LINUX")
  else
    (cd "$dir" && printf '%s' "$input" | wine "$EXE")
  fi | sed -n 's/.*perft 6 = \([0-9]*\) in time \([0-9]*\).*/\1 \2/p'
}
for round in 1 2; do
  read -r lnodes lnps < <(bench_line linux)
  read -r wnodes wnps < <(bench_line wine)
  read -r lleaves lms < <(perft_ms linux)
  read -r wleaves wms < <(perft_ms wine)
  step "  round $round: bench nodes $lnodes / $wnodes, nps $lnps / $wnps; perft 6 = $lleaves / $wleaves in $lms / $wms ms (Linux / Wine)"
  [ "$lnodes" = "$wnodes" ] && [ -n "$wnodes" ] || fail "bench node counts differ: $lnodes / $wnodes"
  [ "$lleaves" = "$wleaves" ] && [ "$wleaves" = 119060324 ] || fail "perft 6 differs: $lleaves / $wleaves"
done

step "a game under xboard: wine tolvane.exe against build/tolvane"
tools/xboard-match.sh --ci --games 1 --engine "$EXE" --opponent "$LINUX" || fail "xboard game against wine tolvane.exe"

step "the Windows package"
tools/package-windows.sh
pkg="$WORK/unzipped"
mkdir "$pkg"
unzip -q dist/tolvane-win64.zip -d "$pkg"
for licence in COPYING.txt LICENSE-gaviota.txt LICENSE-fathom.txt OPENINGS-SOURCE.md syzygy/SOURCE.md syzygy/KQvKR.rtbz; do
  [ -s "$pkg/tolvane-win64/$licence" ] || fail "the Windows package has no $licence"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$pkg/tolvane-win64/COPYING.txt" || fail "COPYING.txt is not the GPL"
set +e
out=$(cd "$pkg/tolvane-win64" && printf 'xboard\nprotover 2\nnew\npost\ngo\nforce\nnew\nperft 4\nquit\n' | timeout 60 wine ./tolvane.exe 2>&1)
status=$?
set -e
move=$(echo "$out" | sed -n 's/^move \([a-h][1-8][a-h][1-8]\).*/\1/p' | head -1)
# A book move comes without a search, so no thinking line precedes it.
thinking=$(echo "$out" | sed -n '/^move /q; /^ *[0-9]\+ \+-\?[0-9]\+ \+[0-9]\+ \+[0-9]\+ /p' | wc -l)
if [ "$status" = 0 ] && echo "$out" | grep -q '^# Tolvane 0.85n-64' && echo "$out" | grep -q '^feature .*done=1' \
   && [ -n "$move" ] && [ "$thinking" = 0 ] \
   && echo "$out" | grep -q 'perft 4 = 197281 in time'; then
  step "  unzipped engine: banner, features, book move $move, perft 4, quit"
else
  fail "the unzipped package (status $status, move '$move', thinking lines $thinking)"
  echo "$out" | tail -15
fi

# Started in another folder (WinBoard without /fd): Tolvane.ini and the books
# come from the engine's own folder.
elsewhere="$WORK/elsewhere"
mkdir "$elsewhere"
set +e
out=$(cd "$elsewhere" && printf 'xboard\nprotover 2\nnew\npost\ngo\nquit\n' | timeout 60 wine "$pkg/tolvane-win64/tolvane.exe" 2>&1)
status=$?
set -e
move=$(echo "$out" | sed -n 's/^move \([a-h][1-8][a-h][1-8]\).*/\1/p' | head -1)
thinking=$(echo "$out" | sed -n '/^move /q; /^ *[0-9]\+ \+-\?[0-9]\+ \+[0-9]\+ \+[0-9]\+ /p' | wc -l)
if [ "$status" = 0 ] && ! echo "$out" | grep -q 'initialization file not found' && [ -n "$move" ] \
   && [ "$thinking" = 0 ]; then
  step "  started in another folder: its own Tolvane.ini and book move $move"
else
  fail "the engine started in another folder (status $status, move '$move', thinking lines $thinking)"
  echo "$out" | tail -15
fi

# The shipped Tolvane.ini's syzygypath=syzygy, found in the engine's own
# folder: a won KQvKR root gets the tables' score and hits.
set +e
out=$(cd "$elsewhere" && printf 'uci\nposition fen 8/8/8/8/8/2k5/8/KQ2r3 w - - 0 1\ngo depth 4\n' \
      | timeout 60 wine "$pkg/tolvane-win64/tolvane.exe" 2>&1)
set -e
if echo "$out" | grep -q '^info depth 4 .*score cp 14999 .*tbhits' && echo "$out" | grep -q '^bestmove b1e1'; then
  step "  the packaged Syzygy tables: KQvKR won by b1e1 with tbhits"
else
  fail "the packaged Syzygy tables"
  echo "$out" | tail -5
fi

step "done in $((SECONDS - started))s, failures $failures"
[ "$failures" = 0 ]
