#!/usr/bin/env bash
# Plays a resumable match between two engine configurations under the real
# xboard, headless, one game per xboard run, and appends every finished game
# to a PGN file. A run that is stopped (Ctrl-C, a crash, a reboot) loses at
# most the game in progress: the next run with the same command counts the
# games the PGN already holds between these two players and plays the rest.
# Game k (from 1) starts from opening (k+1)/2, so each opening is played twice
# with colours swapped; the first engine has White in odd games.
#
#   tools/match.sh --pgn out.pgn --games 100 --tc 10 --inc 0.1 \
#       --engine tolvane-uci elo=1600 --engine stockfish elo=1600
#   tools/match.sh --pgn smp.pgn --games 200 --engine tolvane threads=2 --engine tolvane
#   tools/match.sh --pgn fm.pgn --games 4 --tc 5 --inc 0.1 --engine tolvane --engine fairymax
#
# Options:
#   --pgn FILE        games are appended here (required); also what a resumed
#                     run counts
#   --games N         games this pairing should have in FILE (default 10)
#   --tc SECONDS      each side's base time in whole seconds (default 10)
#   --inc SECONDS     increment per move, may be fractional (default 0.1)
#   --max-moves N     xboard adjudicates a draw after N moves (default 150, 0 = never)
#   --openings FILE   opening rows: moves in coordinate notation (e2e4 e7e5 ...),
#                     or a FEN, then an optional "# comment" (default:
#                     tools/books/openings.txt without its irregular A00 rows)
#   --hash MB         hash size of every engine (default 128, Tolvane's own):
#                     xboard's memory command, which polyglot passes on as
#                     the UCI Hash option, and hashsize= in Tolvane.ini
#                     (under xboard Tolvane fits all its tables into it, so
#                     128 gives a 64 MB table beside its 48 MB of caches)
#   --ponder          both engines ponder (default: off)
#   --variant NAME    xboard's variant (default normal); fischerandom is Chess960,
#                     with openings that are start positions in Shredder-FEN or
#                     X-FEN (tools/books/chess960-openings.txt)
#   --log             engines write their own logs (Tolvane's logs/, polyglot.log)
#   --out DIR         work folder: engine folders, the last game's xboard debug
#                     log (default: a temporary folder, removed after a clean
#                     run, kept after a failed one)
#   --engine KIND [KEY=VALUE ...]   an engine configuration, given twice
#
# Kinds: tolvane (xboard protocol), tolvane-uci (UCI through polyglot),
# stockfish (Debian's, through polyglot), fairymax, hoichess, phalanx,
# xboard (any xboard engine: bin= needed), uci (any UCI engine: bin= needed).
# Keys:
#   name=NAME         the name in the PGN and in fits (default: from kind and
#                     settings, e.g. "Tolvane T2", "Stockfish 1600"); the two
#                     configurations must have different names
#   option.NAME=VAL   an engine option: UCI setoption through polyglot, or
#                     xboard's "option NAME=VAL" (sent only when the engine
#                     announces NAME, otherwise silently left out)
#   elo=N             UCI kinds: UCI_LimitStrength true and UCI_Elo N
#   threads=N         search threads: the Threads option of a UCI engine, or
#                     "cores N"; pinned, whatever cores xboard itself sends
#   odds=N            time odds: this engine's clock gets 1/N of the time
#                     control (xboard's time odds), so that one configuration
#                     plays at two time controls against itself
#   bin=PATH          the engine binary (Tolvane: default build/tolvane; a
#                     Windows .exe runs under Wine)
#   args=WORDS        extra command-line arguments (phalanx always gets -l-,
#                     learning off, so that it does not change during a run)
#
# Missing Debian packages (xboard, xvfb, polyglot, the chosen engines) are
# installed with apt-get, through sudo when not root.
#
# Exit status: 0 every game of this run ended normally, 1 some did not (time
# forfeit, illegal move, false claim, crash, hang, unfinished game: the last
# three stop the run), 2 bad usage or setup, 130 stopped by a signal.
set -uo pipefail

# Paths given on the command line are taken from the caller's folder.
CALLER=$PWD
SELF="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.." || exit 2
ROOT=$PWD
export PATH="$PATH:/usr/games"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$CALLER/$1" ;; esac; }
# shellcheck source=tools/xboard-lib.sh
. tools/xboard-lib.sh
XB_NAME=match

PGN="" GAMES=10 TC=10 INC=0.1 MAX_MOVES=150 OPENINGS="" HASH=128 PONDER=0 LOG=0 OUT="" VARIANT=normal
declare -a E_KIND=() E_PROTO=() E_NAME=() E_BIN=() E_ARGS=() E_ELO=() E_THREADS=() E_OPTS=() E_ODDS=()

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2; exit 2; }
die() { echo "match: $*" >&2; exit 2; }

ARGS=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --pgn) PGN="${2:-}"; shift ;;
    --games) GAMES="${2:-}"; shift ;;
    --tc) TC="${2:-}"; shift ;;
    --inc) INC="${2:-}"; shift ;;
    --max-moves) MAX_MOVES="${2:-}"; shift ;;
    --openings) OPENINGS="${2:-}"; shift ;;
    --hash) HASH="${2:-}"; shift ;;
    --ponder) PONDER=1 ;;
    --variant) VARIANT="${2:-}"; shift ;;
    --log) LOG=1 ;;
    --out) OUT="${2:-}"; shift ;;
    --engine)
      [ $# -ge 2 ] || die "--engine wants a kind"
      n=${#E_KIND[@]}
      E_KIND[n]="$2" E_NAME[n]="" E_BIN[n]="" E_ARGS[n]="" E_ELO[n]="" E_THREADS[n]="" E_OPTS[n]="" E_ODDS[n]=1
      shift
      while [ $# -gt 1 ] && [[ "$2" != --* ]]; do
        case "$2" in
          name=*) E_NAME[n]="${2#name=}" ;;
          bin=*) E_BIN[n]="${2#bin=}" ;;
          args=*) E_ARGS[n]="${2#args=}" ;;
          elo=*) E_ELO[n]="${2#elo=}" ;;
          threads=*) E_THREADS[n]="${2#threads=}" ;;
          odds=*) E_ODDS[n]="${2#odds=}" ;;
          option.?*=*) E_OPTS[n]+="${2#option.}"$'\n' ;;
          *) die "unknown engine setting '$2' (name=, option.NAME=, elo=, threads=, bin=, args=)" ;;
        esac
        shift
      done ;;
    -h|--help) usage ;;
    *) echo "match: unknown option $1" >&2; usage ;;
  esac
  shift
done

is_uint() { [[ "$1" =~ ^[0-9]+$ ]]; }
[ -n "$PGN" ] || die "--pgn FILE is needed"
is_uint "$GAMES" && [ "$GAMES" -ge 1 ] || die "--games wants a count"
is_uint "$TC" && [ "$TC" -ge 1 ] || die "--tc wants whole seconds"
[[ "$INC" =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "--inc wants seconds"
is_uint "$MAX_MOVES" || die "--max-moves wants a count"
is_uint "$HASH" && [ "$HASH" -ge 1 ] || die "--hash wants megabytes"
[[ "$VARIANT" =~ ^[a-z0-9]+$ ]] || die "--variant wants a variant name"
VARIANT_ARGS=()
[ "$VARIANT" != normal ] && VARIANT_ARGS=(-variant "$VARIANT")
[ "${#E_KIND[@]}" = 2 ] || die "give exactly two --engine configurations"

# Kind facts: protocol, default binary, default name, Debian package.
packages=(xboard xvfb xauth)
for i in 0 1; do
  kind=${E_KIND[i]} proto=xboard bin="" name="" package=""
  case "$kind" in
    tolvane) bin="$ROOT/build/tolvane" name=Tolvane ;;
    tolvane-uci) proto=uci bin="$ROOT/build/tolvane" name=Tolvane ;;
    stockfish) proto=uci bin=/usr/games/stockfish name=Stockfish package=stockfish ;;
    fairymax) bin=/usr/games/fairymax name=Fairy-Max package=fairymax ;;
    hoichess) bin=/usr/games/hoichess name=HoiChess package=hoichess ;;
    phalanx) bin=/usr/games/phalanx name=Phalanx package=phalanx ;;
    xboard) name=$(basename "${E_BIN[i]:-engine}") ;;
    uci) proto=uci name=$(basename "${E_BIN[i]:-engine}") ;;
    *) die "unknown engine kind '$kind' (tolvane, tolvane-uci, stockfish, fairymax, hoichess, phalanx, xboard, uci)" ;;
  esac
  [ -n "${E_BIN[i]}" ] && package="" && bin=$(absolute "${E_BIN[i]}")
  [ -n "$bin" ] || die "engine kind $kind wants bin=PATH"
  E_BIN[i]=$bin E_PROTO[i]=$proto
  [ -n "$package" ] && packages+=("$package")
  [ "$proto" = uci ] && packages+=(polyglot)
  # xboard's memory command comes after polyglot's start-up settings.
  [ "$proto" = uci ] && [[ $'\n'"${E_OPTS[i]}" == *$'\n'Hash=* ]] &&
    die "the Hash of a UCI engine is set by --hash (xboard's memory command overrides option.Hash)"
  if [ -n "${E_ELO[i]}" ]; then
    is_uint "${E_ELO[i]}" || die "elo= wants a number"
    [ "$proto" = uci ] || die "elo= is for UCI engines; give an xboard engine its option.NAME=VALUE settings"
    E_OPTS[i]="UCI_LimitStrength=true"$'\n'"UCI_Elo=${E_ELO[i]}"$'\n'"${E_OPTS[i]}"
  fi
  if [ -n "${E_THREADS[i]}" ]; then
    is_uint "${E_THREADS[i]}" && [ "${E_THREADS[i]}" -ge 1 ] || die "threads= wants a count"
    [ "$proto" = uci ] && E_OPTS[i]="Threads=${E_THREADS[i]}"$'\n'"${E_OPTS[i]}"
  fi
  is_uint "${E_ODDS[i]}" && [ "${E_ODDS[i]}" -ge 1 ] || die "odds= wants a whole number from 1"
  if [ -z "${E_NAME[i]}" ]; then
    [ -n "${E_ELO[i]}" ] && { [ "$kind" = stockfish ] && name+=" ${E_ELO[i]}" || name+=" L${E_ELO[i]}"; }
    [ -n "${E_THREADS[i]}" ] && name+=" T${E_THREADS[i]}"
    [ "${E_ODDS[i]}" != 1 ] && name+=" odds ${E_ODDS[i]}"
    while IFS= read -r opt; do
      case "$opt" in ''|UCI_LimitStrength=*|UCI_Elo=*|Threads=*) ;; *) name+=" $opt" ;; esac
    done <<< "${E_OPTS[i]}"
    [ -n "${E_ARGS[i]}" ] && name+=" ${E_ARGS[i]}"
    E_NAME[i]=$name
  fi
  [ "$kind" = phalanx ] && E_ARGS[i]="-l- ${E_ARGS[i]}"
  [ "$kind" = hoichess ] && E_ARGS[i]="-x ${E_ARGS[i]}"
done
[ "${E_NAME[0]}" != "${E_NAME[1]}" ] || die "both engines are called '${E_NAME[0]}': give one of them name=..."
for i in 0 1; do
  case "${E_NAME[i]}" in *'"'*|*\\*) die "a name may not hold quotes or backslashes: ${E_NAME[i]}" ;; esac
done

# Missing packages are installed (a hand-run tool, not the test command).
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "match: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  timeout 900 $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null ||
    die "could not install ${missing[*]}"
fi
for i in 0 1; do
  [ -x "${E_BIN[i]}" ] || die "no engine at ${E_BIN[i]}"
done
for tool in xboard xvfb-run timeout flock; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

# One X server for the whole run (xvfb-run costs a second or two per start):
# the script runs itself again under it.
if [ "${TOLVANE_MATCH_XVFB:-}" != 1 ]; then
  cd "$CALLER" && TOLVANE_MATCH_XVFB=1 exec xvfb-run -a "$SELF" "${ARGS[@]}"
fi
XB_XVFB=""

# The PGN is locked for the whole run: two runs appending to one file would
# play the same games twice.
PGN=$(absolute "$PGN")
mkdir -p "$(dirname "$PGN")" || exit 2
exec 9>>"$PGN" || die "cannot write $PGN"
flock -n 9 || die "another run is writing to $PGN"

# Openings, one per row: the moves (or FEN) and the row's comment.
if [ -n "$OPENINGS" ]; then OPENINGS=$(absolute "$OPENINGS"); else OPENINGS="$ROOT/tools/books/openings.txt"; fi
[ -r "$OPENINGS" ] || die "cannot read $OPENINGS"
skip_a00=0
[ "$OPENINGS" = "$ROOT/tools/books/openings.txt" ] && skip_a00=1
mapfile -t OPENING_ROWS < <(awk -v skip="$skip_a00" '
  /^[ \t]*(#|$)/ { next }
  skip && / # A00 / { next }
  { sub(/\r$/, ""); print }' "$OPENINGS")
N_OPENINGS=${#OPENING_ROWS[@]}
[ "$N_OPENINGS" -ge 1 ] || die "no openings in $OPENINGS"
# Pairs of games walk the rows with a large prime stride, so that neighbouring
# pairs start from different openings rather than from neighbouring rows of
# one family.
STRIDE=1009
[ $(( N_OPENINGS % STRIDE )) = 0 ] && STRIDE=1

# The opening game xboard loads before game k (from 0), as PGN.
write_opening() {  # k file
  local row=${OPENING_ROWS[$(( ($1 / 2 * STRIDE) % N_OPENINGS ))]}
  local body=${row%%#*}
  OPENING_NAME=$(echo "${row#"$body"}" | sed 's/^# *//')
  body=$(echo "$body" | awk '{ $1 = $1; print }')
  [ -n "$OPENING_NAME" ] || OPENING_NAME=$body
  {
    echo '[Event "Opening"]'
    echo '[Result "*"]'
    [ "$VARIANT" != normal ] && echo "[Variant \"$VARIANT\"]"
    if [[ "$body" == */* ]]; then
      echo '[SetUp "1"]'
      echo "[FEN \"$body\"]"
      echo
      echo '*'
    else
      echo
      echo "$body *"
    fi
    echo
  } > "$2"
}

# Games of this pairing already in the PGN: "A-score games" over finished ones.
pair_tally() {
  [ -s "$PGN" ] || { echo "0 0 0 0"; return; }
  xb_pgn_games "$PGN" | awk -F"$XB_SEP" -v a="${E_NAME[0]}" -v b="${E_NAME[1]}" '
    ($4 == a && $5 == b) || ($4 == b && $5 == a) {
      if ($1 == "1/2-1/2") { n++; d++ }
      else if ($1 == "1-0") { n++; if ($4 == a) w++; else l++ }
      else if ($1 == "0-1") { n++; if ($5 == a) w++; else l++ }
    }
    END { printf "%d %d %d %d\n", n, w, d, l }'
}

OWN_OUT=0
if [ -z "$OUT" ]; then
  OWN_OUT=1
  OUT=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-match-XXXXXX") || exit 2
fi
OUT=$(absolute "$OUT")
mkdir -p "$OUT" || exit 2
OUT=$(cd "$OUT" && pwd)
XB_OUT="$OUT" XB_ROOT="$ROOT" XB_LOG="$LOG"
rm -rf "$OUT/e1" "$OUT/e2" "$OUT/home"
xb_reset_events

case "${E_BIN[0]} ${E_BIN[1]}" in
  *.exe*)
    xb_wine_setup || exit 2
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    ;;
esac

# Engine folders e1 and e2, each with its wrapper; a UCI engine gets a
# polyglot.ini there that starts the wrapper and sets its options. XB_CMD,
# XB_OPTS and XB_INIT are what xboard is given for the engine.
declare -a XB_CMD=() XB_OPTS=() XB_INIT=() XB_FEATURES=()
for i in 0 1; do
  dir="$OUT/e$((i + 1))" tolvane=0
  case "${E_KIND[i]}" in tolvane*) tolvane=1 ;; esac
  xb_engine_dir "$dir" "${E_BIN[i]}" "$tolvane" "${E_ARGS[i]}" "${E_THREADS[i]}" || exit 2
  [ "$tolvane" = 1 ] && sed -i "s/^hashsize=.*/hashsize=$HASH/I" "$dir/Tolvane.ini"
  XB_OPTS[i]="" XB_INIT[i]=$'new\nrandom\n' XB_FEATURES[i]=""
  # When the first engine asks to be restarted for each game (reuse=0, as
  # Tolvane does), xboard starts the game without waiting for the second
  # engine's features. An engine slow to start then gets its first commands
  # as if it had announced none: a SIGINT, "black", moves without "usermove".
  # polyglot and HoiChess (which quits on "black") are slow enough, so xboard
  # is given the features they announce beforehand.
  case "${E_KIND[i]}" in
    hoichess) XB_FEATURES[i]="colors=0 sigint=0 sigterm=0 ping=1 setboard=1 time=1 name=1" ;;
    *) [ "${E_PROTO[i]}" = uci ] &&
         XB_FEATURES[i]="colors=0 sigint=0 sigterm=0 usermove=1 ping=1 setboard=1 time=1 memory=1 smp=1 reuse=1 playother=1 draw=1 san=0 name=1" ;;
  esac
  if [ "${E_PROTO[i]}" = uci ]; then
    {
      echo "[PolyGlot]"
      echo "EngineCommand = $dir/engine.sh"
      echo "EngineDir = $dir"
      if [ "$LOG" = 1 ]; then echo "Log = true"; echo "LogFile = $dir/polyglot.log"; fi
      echo "[Engine]"
      while IFS= read -r opt; do
        [ -n "$opt" ] && echo "${opt%%=*} = ${opt#*=}"
      done <<< "${E_OPTS[i]}"
    } > "$dir/polyglot.ini"
    XB_CMD[i]="polyglot $dir/polyglot.ini"
  else
    XB_CMD[i]="$dir/engine.sh"
    XB_OPTS[i]=$(printf '%s' "${E_OPTS[i]}" | paste -sd, -)
  fi
done

TC_TEXT=$(printf '%d:%02d' $(( TC / 60 )) $(( TC % 60 )))
PONDER_FLAG=-xponder
[ "$PONDER" = 1 ] && PONDER_FLAG=-ponder
# Longest a game can take: both clocks run out over the longest game, plus start-up.
moves=$(( MAX_MOVES > 0 ? MAX_MOVES : 300 ))
GAME_LIMIT=$(awk -v tc="$TC" -v inc="$INC" -v m="$moves" 'BEGIN { printf "%d", 2 * (tc + inc * m) + 30 }')

read -r done_games wins draws losses <<< "$(pair_tally)"
echo "match: ${E_NAME[0]} vs ${E_NAME[1]}, $TC_TEXT + ${INC}s, $done_games of $GAMES game(s) already in $PGN"

# A stop by signal ends the game in progress, which is not saved.
current=""
on_signal() {
  [ -n "$XB_PID" ] && xb_stop_group
  echo "match: stopped${current:+ during game $current}; that game is not saved. Run the same command again to resume."
  [ "$OWN_OUT" = 1 ] && rm -rf "$OUT"
  exit 130
}
trap on_signal INT TERM HUP

abnormal=0 stop=""
while [ "$done_games" -lt "$GAMES" ] && [ -z "$stop" ]; do
  k=$done_games current=$((k + 1))
  w=$(( k % 2 )) b=$(( 1 - k % 2 ))
  write_opening "$k" "$OUT/opening.pgn"
  xb_reset_events
  rm -f "$OUT/game.pgn"
  xb_start "$GAME_LIMIT" "$OUT/xboard.out" "$OUT/xboard-debug.log" \
    -fcp "${XB_CMD[w]}" -fd "$OUT/e$((w + 1))" -firstPgnName "${E_NAME[w]}" \
    -firstOptions "${XB_OPTS[w]}" -firstInitString "${XB_INIT[w]}" -firstFeatures "${XB_FEATURES[w]}" \
    -scp "${XB_CMD[b]}" -sd "$OUT/e$((b + 1))" -secondPgnName "${E_NAME[b]}" \
    -secondOptions "${XB_OPTS[b]}" -secondInitString "${XB_INIT[b]}" -secondFeatures "${XB_FEATURES[b]}" \
    -mg 1 -tc "$TC_TEXT" -inc "$INC" "$PONDER_FLAG" \
    -firstTimeOdds "${E_ODDS[w]}" -secondTimeOdds "${E_ODDS[b]}" \
    -defaultHashSize "$HASH" -defaultCacheSizeEGTB 0 -egtFormats "" \
    -lgf "$OUT/opening.pgn" -lgi 1 \
    -adjudicateDrawMoves "$MAX_MOVES" -sgf "$OUT/game.pgn" "${VARIANT_ARGS[@]}"
  xb_watch
  XB_PID=""
  [ -n "$XB_NOTE" ] && echo "match: note: $XB_NOTE"

  result="*" reason=""
  if [ -s "$OUT/game.pgn" ]; then
    IFS=$XB_SEP read -r result reason _ < <(xb_pgn_games "$OUT/game.pgn" | tail -1)
  fi
  problem=""
  if [ -n "$XB_CRASHED" ]; then
    problem=$(echo "$XB_CRASHED" | paste -sd';' -)
  elif [ "$XB_STATUS" = 124 ] || [ "$XB_STATUS" = 137 ]; then
    problem="the game ran past its limit of ${GAME_LIMIT}s"
  elif [ "$result" = "*" ]; then
    problem="unfinished${reason:+ ($reason)}"
  fi
  line="game $current/$GAMES: ${E_NAME[w]} - ${E_NAME[b]} $result {$reason} (${OPENING_NAME})"
  if [ -n "$problem" ]; then
    # Not saved: the game is played again when the run is resumed.
    echo "match: $line  <-- $problem, not saved"
    abnormal=$((abnormal + 1)) stop=1
    cp "$OUT/xboard-debug.log" "$OUT/failed-game-$current-debug.log" 2>/dev/null
    continue
  fi
  # The round is the game's number in the pairing, and the time control tag
  # keeps a fractional increment that xboard rounds away.
  awk -v round="$current" -v tc="$TC+$INC" '
    /^\[Round / { print "[Round \"" round "\"]"; next }
    /^\[TimeControl / { print "[TimeControl \"" tc "\"]"; next }
    { print }
    END { print "" }' "$OUT/game.pgn" | cat -s >> "$PGN"
  done_games=$((done_games + 1))
  case "$result" in
    1/2-1/2) draws=$((draws + 1)) ;;
    1-0) [ "$w" = 0 ] && wins=$((wins + 1)) || losses=$((losses + 1)) ;;
    0-1) [ "$b" = 0 ] && wins=$((wins + 1)) || losses=$((losses + 1)) ;;
  esac
  score=$(awk -v w="$wins" -v d="$draws" 'BEGIN { printf "%g", w + d / 2 }')
  flag=""
  if xb_abnormal_reason "$reason"; then
    flag="  <-- abnormal end"
    abnormal=$((abnormal + 1))
    cp "$OUT/xboard-debug.log" "$OUT/failed-game-$current-debug.log" 2>/dev/null
  fi
  [ -n "$XB_STALLED" ] && { flag+="  <-- $(echo -n "$XB_STALLED" | paste -sd';' -)"; abnormal=$((abnormal + 1)); }
  echo "match: $line  ${E_NAME[0]} $score/$done_games$flag"
done
current=""

total=$((wins + draws + losses))
echo "match: ${E_NAME[0]} vs ${E_NAME[1]}: $total game(s) in $PGN, +$wins =$draws -$losses for ${E_NAME[0]}" \
     "($(awk -v w="$wins" -v d="$draws" -v n="$total" 'BEGIN { printf "%.1f%%", n ? 100 * (w + d / 2) / n : 0 }'))"
echo "match: abnormal ends in this run $abnormal"
if [ "$abnormal" -gt 0 ]; then
  echo "match: FAILED (xboard debug logs of the failed games are in $OUT)"
  exit 1
fi
[ "$OWN_OUT" = 1 ] && rm -rf "$OUT"
echo "match: fit the ratings with: tools/elo-fit.py $PGN"
exit 0
