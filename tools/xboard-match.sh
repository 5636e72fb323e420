#!/usr/bin/env bash
# Plays Tolvane under the real xboard, headless, and checks that every game
# ends the way chess games end: mate, resignation, a draw (claimed or
# adjudicated). It fails on a game lost by an illegal move, a time forfeit or
# a false claim, on an engine that crashes, on a game that never finishes,
# and on a match that runs past its own time limit.
#
#   tools/xboard-match.sh --ci                 two short self-play games (test run)
#   tools/xboard-match.sh --ci-uci             two short games, Tolvane in UCI mode
#                                              through polyglot, pondering, three lines
#                                              and a Polyglot book (test run)
#   tools/xboard-match.sh --ci-clock           one short self-play game on a clock
#                                              shorter than its increment (test run)
#   tools/xboard-match.sh --ci-960             one short Chess960 self-play game (test run)
#   tools/xboard-match.sh --ci-960-uci         one short Chess960 game, Tolvane in UCI
#                                              mode through polyglot against itself
#                                              under xboard (test run)
#   tools/xboard-match.sh --games 20 --opponent fairymax --tc 60 --inc 1
#
# Options:
#   --ci              the short version: 2 games, 15 s + 0.2 s, draw after 100 moves
#   --ci-uci          2 games, 10 s + 0.1 s, draw after 80 moves, --uci --ponder
#                     --multipv 3 --polyglot-book
#   --ci-clock        1 game, 1 s + 3 s, draw after 5 moves, --no-book: the first
#                     move is searched with less on the clock than the increment
#   --ci-960          1 game, 10 s + 0.1 s, draw after 60 moves, --variant
#                     fischerandom (Debian's Fairy-Max does not play it)
#   --ci-960-uci      1 game, 10 s + 0.1 s, draw after 60 moves, --variant
#                     fischerandom --uci (the opponent: Tolvane speaking xboard)
#   --variant NAME    xboard's variant (default normal); fischerandom is Chess960
#                     from a start position xboard shuffles. The PGN's
#                     castling moves of each wing are counted and shown
#   --want-castling   fail unless castling on both wings was played (a check
#                     for longer Chess960 matches; short games may not castle)
#   --uci             Tolvane (the first engine) speaks UCI, through polyglot as
#                     xboard's adapter; the opponent stays as chosen
#   --ponder          both engines ponder (default: pondering off)
#   --no-book         Tolvane plays without its opening books, searching every move
#   --multipv N       Tolvane (the first engine) searches and shows N lines: its
#                     MultiPV option, set as an interface sets it; the debug log
#                     must then show several lines at one depth
#   --polyglot-book   Tolvane (the first engine) plays from a Polyglot book that
#                     polyglot make-book builds here from a small PGN (1. a3 for
#                     White), named by its BookFile option; the first game, where
#                     it is White, must open 1. a3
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
# shellcheck source=tools/xboard-lib.sh
. tools/xboard-lib.sh
export PATH="$PATH:/usr/games"

GAMES=10 TC=30 INC=0.5 MAX_MOVES=150 TIMEOUT="" OUT="" ENGINE="$ROOT/build/tolvane"
OPPONENT=self LOG=0 KEEP=0 UCI=0 PONDER=0 NO_BOOK=0 MULTIPV=1 PG_BOOK=0 VARIANT=normal WANT_CASTLING=0

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2; exit 2; }

while [ $# -gt 0 ]; do
  case "$1" in
    --ci) GAMES=2 TC=15 INC=0.2 MAX_MOVES=100 ;;
    --ci-uci) GAMES=2 TC=10 INC=0.1 MAX_MOVES=80 UCI=1 PONDER=1 MULTIPV=3 PG_BOOK=1 ;;
    --ci-clock) GAMES=1 TC=1 INC=3 MAX_MOVES=5 NO_BOOK=1 ;;
    --ci-960) GAMES=1 TC=10 INC=0.1 MAX_MOVES=60 VARIANT=fischerandom ;;
    --ci-960-uci) GAMES=1 TC=10 INC=0.1 MAX_MOVES=60 VARIANT=fischerandom UCI=1 ;;
    --variant) VARIANT="${2:-}"; shift ;;
    --want-castling) WANT_CASTLING=1 ;;
    --uci) UCI=1 ;;
    --ponder) PONDER=1 ;;
    --no-book) NO_BOOK=1 ;;
    --multipv) MULTIPV="${2:-}"; shift ;;
    --polyglot-book) PG_BOOK=1 ;;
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
is_uint "$MULTIPV" && [ "$MULTIPV" -ge 1 ] && [ "$MULTIPV" -le 256 ] ||
  { echo "xboard-match: --multipv wants 1 to 256" >&2; exit 2; }

tools_needed="xboard xvfb-run timeout"
{ [ "$UCI" = 1 ] || [ "$PG_BOOK" = 1 ]; } && tools_needed+=" polyglot"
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
rm -f "$OUT/games.pgn" "$OUT/xboard-debug.log" "$OUT/xboard.out" "$OUT/polyglot.log" "$OUT"/book.*
mkdir -p "$OUT/home" "$OUT/events"

XB_NAME=xboard-match XB_OUT="$OUT" XB_ROOT="$ROOT" XB_LOG="$LOG" XB_NO_BOOK="$NO_BOOK"

# Windows engines run under Wine, with a Wine server of the match's own.
case "$ENGINE $OPP_BIN" in
  *.exe*)
    xb_wine_setup || exit 2
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    ;;
esac

xb_engine_dir "$OUT/first" "$ENGINE" 1 || exit 2
# Any opponent but fairymax gets Tolvane's runtime files too, so that another
# build of Tolvane finds its books; other engines ignore them.
if [ "$OPPONENT" = fairymax ]; then
  xb_engine_dir "$OUT/second" "$OPP_BIN" 0 || exit 2
else
  xb_engine_dir "$OUT/second" "$OPP_BIN" 1 || exit 2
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

# Tolvane's own options, sent by xboard as its engine dialog would (polyglot
# passes them on as UCI setoption).
FIRST_OPTIONS=""
[ "$MULTIPV" != 1 ] && FIRST_OPTIONS="MultiPV=$MULTIPV"
if [ "$PG_BOOK" = 1 ]; then
  # White's moves of a won game are what make-book keeps; no own book opens
  # 1. a3. The book lies in the engine's folder, where Tolvane finds a bare
  # name (under Wine too).
  printf '[Event "book"]\n[Result "1-0"]\n\n1. a3 e5 2. b4 1-0\n' > "$OUT/book.pgn"
  polyglot make-book -pgn "$OUT/book.pgn" -bin "$OUT/first/polyglot-book.bin" -min-game 1 > "$OUT/book.out" 2>&1 &&
    [ -s "$OUT/first/polyglot-book.bin" ] ||
    { echo "xboard-match: polyglot make-book failed (see $OUT/book.out)" >&2; exit 2; }
  FIRST_OPTIONS+="${FIRST_OPTIONS:+,}BookFile=polyglot-book.bin"
fi

[[ "$VARIANT" =~ ^[a-z0-9]+$ ]] || { echo "xboard-match: --variant wants a variant name" >&2; exit 2; }
VARIANT_ARGS=()
[ "$VARIANT" != normal ] && VARIANT_ARGS=(-variant "$VARIANT")
TC_TEXT=$(printf '%d:%02d' $(( TC / 60 )) $(( TC % 60 )))
echo "xboard-match: $GAMES game(s) of $VARIANT, $FIRST_NAME vs $OPPONENT, $TC_TEXT + ${INC}s, folder $OUT"

xb_start "$TIMEOUT" "$OUT/xboard.out" "$OUT/xboard-debug.log" \
  -fcp "$FIRST_COMMAND" -fd "$OUT/first" -firstOptions "$FIRST_OPTIONS" \
  -scp "$OUT/second/engine.sh" -sd "$OUT/second" \
  -mg "$GAMES" -tc "$TC_TEXT" -inc "$INC" "$PONDER_FLAG" \
  -adjudicateDrawMoves "$MAX_MOVES" -sgf "$OUT/games.pgn" "${VARIANT_ARGS[@]}"
xb_watch
xboard_status=$XB_STATUS crashed=$XB_CRASHED stalled=$XB_STALLED
[ -n "$XB_NOTE" ] && echo "xboard-match: note: $XB_NOTE"

# One line per game from the PGN: result and the reason xboard gave.
results=""
[ -f "$OUT/games.pgn" ] && results=$(xb_pgn_games "$OUT/games.pgn")

played=0 finished=0 abnormal=0 white=0 black=0 draws=0
report=""
while IFS=$XB_SEP read -r result reason round _; do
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
  elif xb_abnormal_reason "$reason"; then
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
# The Polyglot book's move opens the first game, where Tolvane is White.
if [ "$PG_BOOK" = 1 ] && [ -f "$OUT/games.pgn" ]; then
  opening=$(awk '/^\[/ { if (seen) exit; next } NF { seen = 1; for (i = 1; i <= NF; i++) if ($i !~ /^[0-9]+\.$/) { print $i; exit } }' "$OUT/games.pgn")
  if [ "$opening" = a3 ]; then
    echo "xboard-match: the first game opened with the Polyglot book's 1. a3"
  else
    problems+="  the first game opened with ${opening:-nothing}, not the Polyglot book's a3"$'\n'
  fi
fi
# Several lines: at some depth, MULTIPV thinking lines of Tolvane's with
# different first moves (a ponder move in brackets comes before them), and in
# UCI mode the info lines with multipv MULTIPV that polyglot passed on.
if [ "$MULTIPV" -gt 1 ]; then
  if awk -v n="$MULTIPV" '
      $2 == "<first" && $3 == ":" && $4 ~ /^[0-9]+$/ && $5 ~ /^[-+]?[0-9]+$/ {
        move = $8; if (move ~ /^\(/) move = $9
        if ($4 != depth) { depth = $4; split("", seen); count = 0 }
        if (!(move in seen)) { seen[move] = 1; count++ }
        if (count >= n) found = 1
      }
      END { exit found ? 0 : 1 }' "$OUT/xboard-debug.log" &&
     { [ "$UCI" = 0 ] || grep -q "Engine->Adapter: info depth .* multipv $MULTIPV " "$OUT/polyglot.log"; }; then
    echo "xboard-match: xboard received $MULTIPV lines at one depth from Tolvane"
  else
    problems+="  no depth with $MULTIPV lines from Tolvane in xboard-debug.log"$'\n'
  fi
fi
# Castling of each wing in the games' move text (comments and tags left out).
if [ "$VARIANT" != normal ] && [ -f "$OUT/games.pgn" ]; then
  read -r short long < <(awk '
    /^\[/ { next }
    { gsub(/\{[^}]*\}/, ""); for (i = 1; i <= NF; i++) { w = $i; sub(/[+#!?]+$/, "", w)
        if (w == "O-O") s++; else if (w == "O-O-O") l++ } }
    END { print s + 0, l + 0 }' "$OUT/games.pgn")
  echo "xboard-match: castling played in the games: O-O $short, O-O-O $long"
  if [ "$WANT_CASTLING" = 1 ] && { [ "$short" = 0 ] || [ "$long" = 0 ]; }; then
    problems+="  castling was not played on both wings (O-O $short, O-O-O $long)"$'\n'
  fi
fi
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
