#!/usr/bin/env bash
# Plays Tolvane under the real xboard, headless, and checks that every game
# ends the way chess games end: mate, resignation, a draw (claimed or
# adjudicated). It fails on a game lost by an illegal move, a time forfeit or
# a false claim, on an engine that crashes, on a game that never finishes,
# and on a match that runs past its own time limit.
#
#   tools/xboard-match.sh --ci                 two short self-play games (test run)
#   tools/xboard-match.sh --ci-uci             two short games, Tolvane in UCI mode
#                                              through polyglot, pondering (test run)
#   tools/xboard-match.sh --ci-clock           one short self-play game on a clock
#                                              shorter than its increment (test run)
#   tools/xboard-match.sh --games 20 --opponent fairymax --tc 60 --inc 1
#
# Options:
#   --ci              the short version: 2 games, 15 s + 0.2 s, draw after 100 moves
#   --ci-uci          2 games, 10 s + 0.1 s, draw after 80 moves, --uci --ponder
#   --ci-clock        1 game, 1 s + 3 s, draw after 5 moves, --no-book: the first
#                     move is searched with less on the clock than the increment
#   --uci             Tolvane (the first engine) speaks UCI, through polyglot as
#                     xboard's adapter; the opponent stays as chosen
#   --ponder          both engines ponder (default: pondering off)
#   --no-book         Tolvane plays without its opening books, searching every move
#   --games N         games in the match, colours alternating (default 10)
#   --tc SECONDS      each side's base time in whole seconds (default 30)
#   --inc SECONDS     increment per move, may be fractional (default 0.5)
#   --engine PATH     Tolvane binary (default build/tolvane); a Windows .exe
#                     (build-win/tolvane.exe) runs under Wine
#   --opponent X      "self" (default), "fairymax", or the path of another
#                     xboard engine binary or .exe (run in a folder of its own)
#   --max-moves N     xboard adjudicates a draw after N moves (default 150, 0 = never)
#   --timeout SECONDS limit for the whole match (default: worked out from the clock)
#   --out DIR         where games.pgn, xboard-debug.log and the engine folders go
#                     (default: a new temporary folder, removed after a passed
#                     match unless --keep is given, kept after a failed one)
#   --keep            keep the temporary folder after a passed match too
#   --log             engines write their own logs (logs/ in their folders)
#
# Exit status: 0 all games ended normally, 1 some did not, 2 bad usage or setup.
set -uo pipefail

cd "$(dirname "$0")/.." || exit 2
ROOT=$PWD
export PATH="$PATH:/usr/games"

GAMES=10 TC=30 INC=0.5 MAX_MOVES=150 TIMEOUT="" OUT="" ENGINE="$ROOT/build/tolvane"
OPPONENT=self LOG=0 KEEP=0 UCI=0 PONDER=0 NO_BOOK=0

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2; exit 2; }

while [ $# -gt 0 ]; do
  case "$1" in
    --ci) GAMES=2 TC=15 INC=0.2 MAX_MOVES=100 ;;
    --ci-uci) GAMES=2 TC=10 INC=0.1 MAX_MOVES=80 UCI=1 PONDER=1 ;;
    --ci-clock) GAMES=1 TC=1 INC=3 MAX_MOVES=5 NO_BOOK=1 ;;
    --uci) UCI=1 ;;
    --ponder) PONDER=1 ;;
    --no-book) NO_BOOK=1 ;;
    --games) GAMES="${2:-}"; shift ;;
    --tc) TC="${2:-}"; shift ;;
    --inc) INC="${2:-}"; shift ;;
    --engine) ENGINE="${2:-}"; shift ;;
    --opponent) OPPONENT="${2:-}"; shift ;;
    --max-moves) MAX_MOVES="${2:-}"; shift ;;
    --timeout) TIMEOUT="${2:-}"; shift ;;
    --out) OUT="${2:-}"; shift ;;
    --log) LOG=1 ;;
    --keep) KEEP=1 ;;
    -h|--help) usage ;;
    *) echo "xboard-match: unknown option $1" >&2; usage ;;
  esac
  shift
done

is_uint() { [[ "$1" =~ ^[0-9]+$ ]]; }
is_uint "$GAMES" && [ "$GAMES" -ge 1 ] || { echo "xboard-match: --games wants a count" >&2; exit 2; }
is_uint "$TC" && [ "$TC" -ge 1 ] || { echo "xboard-match: --tc wants whole seconds" >&2; exit 2; }
[[ "$INC" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "xboard-match: --inc wants seconds" >&2; exit 2; }
is_uint "$MAX_MOVES" || { echo "xboard-match: --max-moves wants a count" >&2; exit 2; }
[ -z "$TIMEOUT" ] || is_uint "$TIMEOUT" || { echo "xboard-match: --timeout wants seconds" >&2; exit 2; }

tools_needed="xboard xvfb-run timeout"
[ "$UCI" = 1 ] && tools_needed+=" polyglot"
for tool in $tools_needed; do
  command -v "$tool" >/dev/null || { echo "xboard-match: $tool is not installed" >&2; exit 2; }
done
case "$ENGINE" in /*) ;; *) ENGINE="$ROOT/$ENGINE" ;; esac
[ -x "$ENGINE" ] || { echo "xboard-match: no engine at $ENGINE (build target tolvane first)" >&2; exit 2; }
case "$OPPONENT" in
  self) OPP_BIN="$ENGINE" ;;
  fairymax) OPP_BIN="$(command -v fairymax)" || { echo "xboard-match: fairymax is not installed" >&2; exit 2; } ;;
  *) OPP_BIN="$OPPONENT"; case "$OPP_BIN" in /*) ;; *) OPP_BIN="$ROOT/$OPP_BIN" ;; esac
     [ -x "$OPP_BIN" ] || { echo "xboard-match: no opponent at $OPP_BIN" >&2; exit 2; } ;;
esac

# Longest a game can take: both clocks run out over the longest game, plus start-up.
if [ -z "$TIMEOUT" ]; then
  moves=$(( MAX_MOVES > 0 ? MAX_MOVES : 300 ))
  per_game=$(awk -v tc="$TC" -v inc="$INC" -v m="$moves" 'BEGIN { printf "%d", 2 * (tc + inc * m) + 20 }')
  TIMEOUT=$(( GAMES * per_game + 60 ))
fi

OWN_OUT=0
if [ -z "$OUT" ]; then
  OWN_OUT=1
  OUT=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-match-XXXXXX") || exit 2
fi
mkdir -p "$OUT" || exit 2
OUT=$(cd "$OUT" && pwd)
rm -rf "$OUT/home" "$OUT/first" "$OUT/second" "$OUT/events" "$OUT/wine"
rm -f "$OUT/games.pgn" "$OUT/xboard-debug.log" "$OUT/xboard.out" "$OUT/polyglot.log"
mkdir -p "$OUT/home" "$OUT/events"

# An engine folder: Tolvane's runtime files for Tolvane, nothing for others,
# and a wrapper that records how each engine process ended. xboard itself
# never notices an engine that dies; the watch below does.
make_engine_dir() {  # dir binary tolvane(0/1)
  local dir="$1" bin="$2" tolvane="$3" runner="" environment=""
  case "$bin" in *.exe) runner="wine " ;; esac
  mkdir -p "$dir"
  if [ "$tolvane" = 1 ]; then
    cp "$ROOT"/runtime/* "$dir"/ || return 1
    if [ "$LOG" = 1 ] && [ -f "$dir/Tolvane.ini" ]; then
      sed -i 's/^logfile=.*/logfile=1/I' "$dir/Tolvane.ini"
    fi
    if [ "$NO_BOOK" = 1 ]; then
      # No book files here, and none from an installed package either.
      rm -f "$dir"/*.bin
      environment="TOLVANE_DATA_DIR= "
    fi
  fi
  cat > "$dir/engine.sh" <<EOF
#!/usr/bin/env bash
# Runs the engine as a child so that its end can be recorded.
events="$OUT/events/\$\$"
$environment$runner"$bin" <&0 &
child=\$!
echo "\$child" > "\$events.pid"
# Termination is passed on; an interrupt is left alone, as the engine's own
# business (a background child ignores it anyway).
stop() { trapped=1; kill -TERM "\$child" 2>/dev/null; echo terminated > "\$events.signal"; }
trap stop TERM HUP
trap '' INT
status=0
while :; do
  trapped=""
  wait "\$child"; status=\$?
  [ -z "\$trapped" ] && break   # not interrupted: this is the child's own status
done
echo "\$status" > "\$events.status"
exit "\$status"
EOF
  chmod +x "$dir/engine.sh"
}

# Windows engines run under Wine: a prefix of the match's own unless the
# caller gave one, made before the clocks start (a first start takes a
# while), and a Wine server started here, outside xboard's process group,
# so that the checks below see only xboard and the engines there.
case "$ENGINE $OPP_BIN" in
  *.exe*)
    command -v wine >/dev/null || { echo "xboard-match: wine is not installed" >&2; exit 2; }
    export WINEDEBUG=-all
    if [ -z "${WINEPREFIX:-}" ]; then
      export WINEPREFIX="$OUT/wine"
    fi
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
    wineboot -i >/dev/null 2>&1 || { echo "xboard-match: wineboot failed for $WINEPREFIX" >&2; exit 2; }
    wineserver -p >/dev/null 2>&1 || true
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    ;;
esac

make_engine_dir "$OUT/first" "$ENGINE" 1 || exit 2
# Any opponent but fairymax gets Tolvane's runtime files too, so that another
# build of Tolvane finds its books; other engines ignore them.
if [ "$OPPONENT" = fairymax ]; then
  make_engine_dir "$OUT/second" "$OPP_BIN" 0 || exit 2
else
  make_engine_dir "$OUT/second" "$OPP_BIN" 1 || exit 2
fi

# In UCI mode polyglot stands between xboard and Tolvane, and starts the
# wrapper, so Tolvane's own end is still recorded.
FIRST_COMMAND="$OUT/first/engine.sh"
FIRST_NAME=Tolvane
if [ "$UCI" = 1 ]; then
  FIRST_COMMAND="polyglot -noini -log true -lf $OUT/polyglot.log -ec $OUT/first/engine.sh -ed $OUT/first"
  FIRST_NAME="Tolvane (UCI through polyglot)"
fi
PONDER_FLAG=-xponder
[ "$PONDER" = 1 ] && PONDER_FLAG=-ponder

TC_TEXT=$(printf '%d:%02d' $(( TC / 60 )) $(( TC % 60 )))
echo "xboard-match: $GAMES game(s), $FIRST_NAME vs $OPPONENT, $TC_TEXT + ${INC}s, folder $OUT"

# A private HOME: xboard reads and writes ~/.xboardrc.
HOME="$OUT/home" timeout --kill-after=10 "$TIMEOUT" \
  xvfb-run -a xboard -noGUI \
    -fcp "$FIRST_COMMAND" -fd "$OUT/first" \
    -scp "$OUT/second/engine.sh" -sd "$OUT/second" \
    -mg "$GAMES" -tc "$TC_TEXT" -inc "$INC" "$PONDER_FLAG" \
    -autoCallFlag true -xexit -matchPause 0 \
    -adjudicateDrawMoves "$MAX_MOVES" -testClaims true -checkMates true \
    -popupMoveErrors false -saveSettingsOnExit false -soundProgram "" \
    -sgf "$OUT/games.pgn" -pgnExtendedInfo true \
    -debug -nameOfDebugFile "$OUT/xboard-debug.log" \
    > "$OUT/xboard.out" 2>&1 &
XBOARD_PID=$!

# Engine processes that ended badly: any status but 0. When xboard itself
# asked for the end (a termination signal, passed on by the wrapper), only a
# crash signal counts: illegal instruction, trap, abort, bus error, arithmetic
# fault, segmentation fault, bad system call.
bad_engine_ends() {
  local f pid status
  for f in "$OUT"/events/*.status; do
    [ -e "$f" ] || continue
    status=$(cat "$f")
    [ "$status" = 0 ] && continue
    if [ -e "${f%.status}.signal" ]; then
      case "$status" in 132|133|134|135|136|139|159) ;; *) continue ;; esac
    fi
    pid=$(cat "${f%.status}.pid" 2>/dev/null)
    echo "engine process ${pid:-?} ended with status $status"
  done
}

# timeout leads a process group of its own: xvfb-run, Xvfb, xboard and the
# engines. xboard can hang on a termination signal, so the group gets KILL
# when TERM has not ended it within a few seconds.
group_alive() { kill -0 -- "-$XBOARD_PID" 2>/dev/null; }
stop_group() {
  kill -TERM -- "-$XBOARD_PID" 2>/dev/null
  for _ in 1 2 3 4 5; do
    group_alive || return 0
    sleep 1
  done
  kill -KILL -- "-$XBOARD_PID" 2>/dev/null
  sleep 1
}

crashed=""
while kill -0 "$XBOARD_PID" 2>/dev/null; do
  crashed=$(bad_engine_ends)
  if [ -n "$crashed" ]; then
    stop_group
    break
  fi
  sleep 1
done
wait "$XBOARD_PID"
xboard_status=$?
# xboard or Xvfb lingering after the match is the interface's own shutdown
# (xboard sometimes hangs on exit), not an engine fault: give them a few
# seconds, then stop them and say so. Engines that linger are caught below.
if [ -z "$crashed" ]; then
  for _ in 1 2 3 4 5; do
    group_alive || break
    sleep 1
  done
  if group_alive; then
    echo "xboard-match: note: $(pgrep -l -g "$XBOARD_PID" 2>/dev/null | awk '{print $2}' | sort -u | tr '\n' ' ')still running after the match; stopped"
    stop_group
  fi
fi

# Engines still running after xboard has gone did not obey quit: stop them
# (only the processes the wrappers started) and count it.
stalled=""
sleep 1
for f in "$OUT"/events/*.pid; do
  [ -e "$f" ] || continue
  pid=$(cat "$f")
  if [ ! -e "${f%.pid}.status" ] && kill -0 "$pid" 2>/dev/null; then
    sleep 4
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null
      stalled+="engine process $pid still running after xboard ended"$'\n'
    fi
  fi
done
[ -n "$crashed" ] || crashed=$(bad_engine_ends)

# One line per game from the PGN: result and the reason xboard gave.
results=""
if [ -f "$OUT/games.pgn" ]; then
  results=$(awk '
    function flush() {
      if (!started) return
      reason = ""
      text = moves
      while (match(text, /\{[^}]*\}/)) { reason = substr(text, RSTART + 1, RLENGTH - 2); text = substr(text, RSTART + RLENGTH) }
      printf "%s\t%s\t%s\n", result, reason, round
      moves = ""; result = "*"; started = 0
    }
    /^\[Event / { flush(); started = 1; result = "*"; round = "?"; next }
    /^\[Result / { r = $0; sub(/^\[Result "/, "", r); sub(/".*/, "", r); result = r; next }
    /^\[Round / { r = $0; sub(/^\[Round "/, "", r); sub(/".*/, "", r); round = r; next }
    /^\[/ { next }
    { moves = moves " " $0 }
    END { flush() }
  ' "$OUT/games.pgn")
fi

played=0 finished=0 abnormal=0 white=0 black=0 draws=0
report=""
while IFS=$'\t' read -r result reason round; do
  [ -n "$result" ] || continue
  played=$((played + 1))
  case "$result" in
    1-0) white=$((white + 1)) ;;
    0-1) black=$((black + 1)) ;;
    1/2-1/2) draws=$((draws + 1)) ;;
  esac
  bad=""
  [ "$result" = "*" ] || finished=$((finished + 1))
  if [ "$result" = "*" ]; then
    bad="unfinished"
  elif echo "$reason" | grep -qiE 'on time|flag|forfeit|false|illegal|invalid|error|exited|unexpected|xboard exit|abort|disconnect'; then
    bad="abnormal end"
  fi
  if [ -n "$bad" ]; then
    abnormal=$((abnormal + 1))
    report+="  game $round: $result {$reason}  <-- $bad"$'\n'
  else
    report+="  game $round: $result {$reason}"$'\n'
  fi
done <<< "$results"

missing=$(( GAMES > played ? GAMES - played : 0 ))  # never started or never saved
problems=""
[ "$missing" -gt 0 ] && problems+="  $missing game(s) never finished"$'\n'
[ "$xboard_status" = 124 ] || [ "$xboard_status" = 137 ] && problems+="  the match ran past its limit of ${TIMEOUT}s"$'\n'
[ -n "$crashed" ] && problems+="$(echo "$crashed" | sed 's/^/  /')"$'\n'
[ -n "$stalled" ] && problems+="$(echo -n "$stalled" | sed 's/^/  /')"$'\n'

echo "xboard-match: games finished $finished of $GAMES: 1-0 $white, 0-1 $black, draws $draws"
printf '%s' "$report"
score=$(grep -h 'final score' "$OUT/xboard.out" 2>/dev/null | tail -1)
[ -n "$score" ] && echo "  ${score#xboard: }"
abnormal_total=$(( abnormal + missing ))
echo "xboard-match: abnormal ends $abnormal_total"
if [ -n "$problems" ] || [ "$abnormal" -gt 0 ]; then
  printf '%s' "$problems"
  echo "xboard-match: FAILED (games.pgn, xboard-debug.log and the engine folders are in $OUT)"
  exit 1
fi
if [ "$OWN_OUT" = 1 ] && [ "$KEEP" = 0 ]; then
  rm -rf "$OUT"
  echo "xboard-match: passed"
else
  echo "xboard-match: passed (games in $OUT/games.pgn)"
fi
exit 0
