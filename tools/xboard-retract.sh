#!/usr/bin/env bash
# Retract Move under the real xboard, on a virtual display. A scripted user
# plays 1.e4 against Tolvane with xboard's keyboard (a typed move), waits for
# the engine's reply, retracts both with Ctrl-X (xboard then sends remove),
# plays 1.e3 instead, and Tolvane must answer it. xboard's Two Machines mode
# (Ctrl-T) then plays the game out against a second Tolvane, and the game must
# end the way chess games end: no time forfeit, no illegal move, no crash.
#
#   tools/xboard-retract.sh [--engine PATH] [--out DIR] [--keep]
#
#   --engine PATH  Tolvane binary (default build/tolvane)
#   --out DIR      where game.pgn, xboard-debug.log and the engine folders go
#                  (default: a temporary folder, removed after a pass unless
#                  --keep is given, kept after a failure)
#
# Exit status: 0 passed, 1 failed, 2 bad usage or setup.
set -uo pipefail

cd "$(dirname "$0")/.." || exit 2
ROOT=$PWD
export PATH="$PATH:/usr/games"
ENGINE="$ROOT/build/tolvane" OUT="" KEEP=0 INSIDE=0
TC=0:30 INC=0.5 MAX_MOVES=60

while [ $# -gt 0 ]; do
  case "$1" in
    --engine) ENGINE="${2:-}"; shift ;;
    --out) OUT="${2:-}"; shift ;;
    --keep) KEEP=1 ;;
    --inside) INSIDE=1 ;;   # run by this script itself under xvfb-run
    *) echo "xboard-retract: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

log() { echo "xboard-retract: $*"; }

# Waits until the debug log holds at least count lines matching pattern.
wait_log() {  # pattern count seconds
  local i n
  for ((i = 0; i < $3 * 5; i++)); do
    n=$(grep -c -- "$1" "$OUT/xboard-debug.log" 2>/dev/null)
    [ "${n:-0}" -ge "$2" ] && return 0
    sleep 0.2
  done
  return 1
}

if [ "$INSIDE" = 1 ]; then
  # On the virtual display: xboard with its window, driven by xdotool.
  export HOME="$OUT/home"
  xboard -fcp "$ENGINE" -fd "$OUT/first" -scp "$ENGINE" -sd "$OUT/second" \
    -tc "$TC" -inc "$INC" -autoCallFlag true -adjudicateDrawMoves "$MAX_MOVES" \
    -testClaims true -checkMates true -popupMoveErrors false -saveSettingsOnExit false \
    -sgf "$OUT/game.pgn" -pgnExtendedInfo true \
    -debug -nameOfDebugFile "$OUT/xboard-debug.log" > "$OUT/xboard.out" 2>&1 &
  XBOARD=$!
  trap 'kill "$XBOARD" 2>/dev/null' EXIT
  fail() { log "FAILED: $*"; exit 1; }

  wait_log "<first : feature.*done=1" 1 30 || fail "the engine never finished its features"
  sleep 1
  window=$(xdotool search --sync --onlyvisible --name "^xboard" | head -1)
  [ -n "$window" ] || fail "no xboard window"
  xdotool windowfocus "$window"
  sleep 0.5
  # A typed move opens xboard's move type-in box; Return plays it.
  xdotool type --delay 100 e4
  xdotool key Return
  wait_log ">first : e2e4" 1 10 || fail "xboard did not send 1.e4"
  wait_log "<first : move " 1 30 || fail "no reply to 1.e4"
  sleep 0.5
  xdotool key ctrl+x   # Retract Move
  wait_log ">first : remove" 1 10 || fail "xboard did not send remove"
  sleep 0.5
  xdotool type --delay 100 e3
  xdotool key Return
  wait_log ">first : e2e3" 1 10 || fail "xboard did not send 1.e3"
  wait_log "<first : move " 2 30 || fail "no reply to 1.e3 after the retraction"
  if grep -q "<first : Illegal\|<first : < Illegal" "$OUT/xboard-debug.log"; then
    fail "the engine refused a move"
  fi
  sleep 0.5
  xdotool key ctrl+t   # Two Machines: the game is played out from here
  # The game ends within both clocks over the longest game, plus start-up.
  limit=$(awk -v tc="${TC#0:}" -v inc="$INC" -v m="$MAX_MOVES" 'BEGIN { printf "%d", 2 * (tc + inc * m) + 60 }')
  for ((i = 0; i < limit; i++)); do
    grep -q '^\[Result "[^*]' "$OUT/game.pgn" 2>/dev/null && break
    kill -0 "$XBOARD" 2>/dev/null || break
    sleep 1
  done
  exit 0
fi

for tool in xboard xvfb-run xdotool timeout; do
  command -v "$tool" >/dev/null || { echo "xboard-retract: $tool is not installed" >&2; exit 2; }
done
case "$ENGINE" in /*) ;; *) ENGINE="$ROOT/$ENGINE" ;; esac
[ -x "$ENGINE" ] || { echo "xboard-retract: no engine at $ENGINE (build target tolvane first)" >&2; exit 2; }
OWN_OUT=0
if [ -z "$OUT" ]; then
  OWN_OUT=1
  OUT=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-retract-XXXXXX") || exit 2
fi
mkdir -p "$OUT" && OUT=$(cd "$OUT" && pwd) || exit 2
rm -rf "$OUT/home" "$OUT/first" "$OUT/second" "$OUT/game.pgn" "$OUT/xboard-debug.log"
mkdir -p "$OUT/home" "$OUT/first" "$OUT/second"
cp -r "$ROOT"/runtime/* "$OUT/first/" && cp -r "$ROOT"/runtime/* "$OUT/second/" || exit 2

log "Tolvane against a scripted user under xboard, retracting 1.e4; folder $OUT"
export ENGINE OUT
timeout --kill-after=10 600 xvfb-run -a -s "-screen 0 1024x768x24" \
  "$ROOT/tools/xboard-retract.sh" --inside --engine "$ENGINE" --out "$OUT"
status=$?

result=$(sed -n 's/^\[Result "\(.*\)"\]/\1/p' "$OUT/game.pgn" 2>/dev/null | tail -1)
reason=$(awk '!/^\[/' "$OUT/game.pgn" 2>/dev/null | tr '\n' ' ' | grep -o '{[^}]*}' | tail -1)
moves=$(awk '!/^\[/' "$OUT/game.pgn" 2>/dev/null | tr '\n' ' ' | sed 's/{[^}]*}//g')
log "game: ${moves:0:60}... $result $reason"
problem=""
[ "$status" = 0 ] || problem="the scripted user failed (status $status)"
[ -z "$problem" ] && [ -z "$result" -o "$result" = "*" ] && problem="the game did not finish"
[ -z "$problem" ] && [[ "$moves" != *"1. e3"* ]] && problem="the game does not start with the retracted 1.e3"
if [ -z "$problem" ] && echo "$reason" | grep -qiE 'on time|flag|forfeit|false|illegal|invalid|error|exited|unexpected|abort|disconnect'; then
  problem="abnormal end: $reason"
fi
if [ -n "$problem" ]; then
  log "FAILED: $problem (game.pgn and xboard-debug.log are in $OUT)"
  exit 1
fi
if [ "$OWN_OUT" = 1 ] && [ "$KEEP" = 0 ]; then
  rm -rf "$OUT"
  log "passed"
else
  log "passed (game in $OUT/game.pgn)"
fi
exit 0
