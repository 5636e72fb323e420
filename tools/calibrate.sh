#!/usr/bin/env bash
# Measures Tolvane's strength levels (UCI_LimitStrength / UCI_Elo, xboard's
# "Limit Strength" / "Elo") on the rating scale of Debian's stockfish, whose
# own UCI_Elo levels are the anchors: "Stockfish N" is fixed at N. Run by
# hand, not by the test command; a full run takes hours.
#
# Every pairing is a resumable match (tools/match.sh) with a PGN of its own in
# the results folder; a run that is stopped loses at most the games in
# progress, and the same command resumes it. After the games, all PGNs of the
# folder are fitted together by maximum likelihood (tools/elo-fit.py) and the
# table is printed and written to the folder as table.txt: level, label,
# fitted rating, 95% error bar, games.
#
#   tools/calibrate.sh                      # the full calibration at 10 s + 0.1 s
#   tools/calibrate.sh --long               # two levels at 60 s + 0.6 s against stockfish
#   tools/calibrate.sh --fit                # only the table, from the games already played
#   tools/calibrate.sh --levels "800 1600" --games 10 --results /tmp/trial
#   tools/calibrate.sh --smoke              # two fast games, for the test command
#
# The pairings (--levels L1 L2 ..., ascending):
#   - Tolvane at level L against stockfish at UCI_Elo L, for L >= 1350 (the
#     lowest stockfish level), twice the games of a pairing: stockfish's
#     levels are the scale, so these levels are measured on it directly;
#   - the full engine (the highest level, LEVEL_ELO_MAX in
#     src/platform/config.h) against stockfish at each rating of
#     --full-anchors: its strength is not set but measured, and LEVEL_ELO_MAX
#     is its fitted rating;
#   - below 1350, each level against the next one up below 1350 (the chain
#     that carries the scale down), and the highest of them against
#     stockfish 1350; the lowest level plays its one neighbour twice as often,
#     so that it too has two pairings' games;
#   - each reference engine (--refs NAME:ELO) against stockfish at ELO and
#     against the Tolvane level nearest ELO, which measures it on the same
#     scale and ties the levels to an engine that is not Tolvane.
# Levels from 1350 up do not play each other: a level searches a subset of
# what the next one up searches, so their games exaggerate the gap between
# them (tools/calibration/neighbours/ keeps such games, not fitted).
#
# Options:
#   --results DIR   folder of the PGNs and the table (default tools/calibration,
#                   tools/calibration/long with --long)
#   --levels "..."  levels to measure (default: every 200 from LEVEL_ELO_MIN,
#                   and LEVEL_ELO_MAX)
#   --games N       games per pairing (default 30, so that every level has 60 or more)
#   --refs "..."    reference engines and the rating each is played at
#                   (default "fairymax:1600 hoichess:1400 phalanx:1950"): fairymax,
#                   hoichess, phalanx, or phalanx-eN (phalanx at its easy level N)
#   --ref-games N   games of each reference pairing (default 20)
#   --full-anchors "..."  stockfish ratings the full engine plays (default
#                   "1750 2000"), a pairing's games each
#   --long          60 s + 0.6 s: levels 1400 and 1600 (or --levels) against
#                   stockfish at their own numbers only (default 20 games each)
#   --tc S --inc S  another time control (default 10 and 0.1)
#   --jobs N        matches at once (default: the number of cores): every
#                   engine searches with one thread and nobody ponders. A
#                   level below the top searches to a node cap, so its strength
#                   does not depend on the processor time it gets, and games
#                   between levels may share the cores; stockfish's levels and
#                   the full engine play better with more time, so pairings
#                   with them want no more matches than cores
#   --fit           play nothing, fit and print the table
#   --plan          print the pairings and the games each still needs, and stop
#   --smoke         two short games between the lowest and the highest level
#                   in a temporary folder, then the table (under a minute)
#   --bin PATH      the Tolvane binary (default build/tolvane)
set -uo pipefail

cd "$(dirname "$0")/.." || exit 2
ROOT=$PWD
CALLER_DIR=${OLDPWD:-$PWD}
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$CALLER_DIR/$1" ;; esac; }
die() { echo "calibrate: $*" >&2; exit 2; }

RESULTS="" LEVELS="" GAMES="" REFS="fairymax:1600 hoichess:1400 phalanx:1950" REF_GAMES=20
FULL_ANCHORS="1750 2000"
LONG=0 TC="" INC="" JOBS="" FIT_ONLY=0 PLAN=0 SMOKE=0 BIN="" MAX_MOVES=150
LEVELS_GIVEN=0
while [ $# -gt 0 ]; do
  case "$1" in
    --results) RESULTS=$(absolute "${2:-}"); shift ;;
    --levels) LEVELS="${2:-}"; LEVELS_GIVEN=1; shift ;;
    --games) GAMES="${2:-}"; shift ;;
    --refs) REFS="${2:-}"; shift ;;
    --ref-games) REF_GAMES="${2:-}"; shift ;;
    --full-anchors) FULL_ANCHORS="${2:-}"; shift ;;
    --long) LONG=1 ;;
    --tc) TC="${2:-}"; shift ;;
    --inc) INC="${2:-}"; shift ;;
    --jobs) JOBS="${2:-}"; shift ;;
    --fit) FIT_ONLY=1 ;;
    --plan) PLAN=1 ;;
    --smoke) SMOKE=1 ;;
    --bin) BIN=$(absolute "${2:-}"); shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
  shift
done

is_uint() { [[ "$1" =~ ^[0-9]+$ ]]; }
MAX_ELO=$(sed -n 's/.*LEVEL_ELO_MAX = \([0-9]*\).*/\1/p' src/platform/config.h)
MIN_ELO=$(sed -n 's/.*LEVEL_ELO_MIN = \([0-9]*\),.*/\1/p' src/platform/config.h)
is_uint "$MAX_ELO" && is_uint "$MIN_ELO" || die "cannot read the level range from src/platform/config.h"

if [ "$SMOKE" = 1 ]; then
  RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-calibrate-smoke-XXXXXX") || exit 2
  trap 'rm -rf "$RESULTS"' EXIT
  LEVELS="$MIN_ELO $MAX_ELO" REFS="" GAMES=2 TC=3 INC=0.05 MAX_MOVES=60 JOBS=1
fi
if [ "$LONG" = 1 ]; then
  [ "$LEVELS_GIVEN" = 1 ] || LEVELS="1400 1600"
  : "${GAMES:=20}" "${TC:=60}" "${INC:=0.6}" "${RESULTS:=$ROOT/tools/calibration/long}"
fi
: "${GAMES:=30}" "${TC:=10}" "${INC:=0.1}" "${RESULTS:=$ROOT/tools/calibration}"
if [ -z "$JOBS" ]; then
  JOBS=$(nproc 2>/dev/null || echo 1)
fi
if [ -z "$LEVELS" ]; then
  for ((l = MIN_ELO; l < MAX_ELO; l += 200)); do LEVELS+="$l "; done
  LEVELS+="$MAX_ELO"
fi
is_uint "$GAMES" && [ "$GAMES" -ge 1 ] || die "--games wants a count"
is_uint "$REF_GAMES" && [ "$REF_GAMES" -ge 1 ] || die "--ref-games wants a count"
is_uint "$JOBS" && [ "$JOBS" -ge 1 ] || die "--jobs wants a count"
read -r -a LEVEL_LIST <<< "$LEVELS"
[ "${#LEVEL_LIST[@]}" -ge 1 ] || die "--levels wants at least one level"
previous=0
for l in "${LEVEL_LIST[@]}"; do
  is_uint "$l" && [ "$l" -ge "$MIN_ELO" ] && [ "$l" -le "$MAX_ELO" ] ||
    die "level $l is not a rating from $MIN_ELO to $MAX_ELO"
  [ "$l" -gt "$previous" ] || die "--levels must ascend"
  previous=$l
done
BIN=${BIN:-$ROOT/build/tolvane}
[ -x "$BIN" ] || die "no engine at $BIN (build it first)"
mkdir -p "$RESULTS" || exit 2

# A player's name in the PGN, and its match.sh --engine words, from a token:
# L<elo> a Tolvane level, SF<elo> stockfish at UCI_Elo, or a reference engine.
player_name() {
  case "$1" in
    L*) echo "Tolvane L${1#L}" ;;
    SF*) echo "Stockfish ${1#SF}" ;;
    fairymax) echo "Fairy-Max" ;;
    hoichess) echo "HoiChess" ;;
    phalanx) echo "Phalanx" ;;
    phalanx-e*) echo "Phalanx e${1#phalanx-e}" ;;
    *) return 1 ;;
  esac
}
engine_words() {
  local name
  name=$(player_name "$1")
  case "$1" in
    L*) ENGINE=(--engine tolvane bin="$BIN" name="$name" "option.Limit Strength=1" "option.Elo=${1#L}") ;;
    SF*) ENGINE=(--engine stockfish elo="${1#SF}") ;;
    phalanx-e*) ENGINE=(--engine phalanx name="$name" args="-e ${1#phalanx-e}") ;;
    *) ENGINE=(--engine "$1") ;;
  esac
}
for a in $FULL_ANCHORS; do
  is_uint "$a" && [ "$a" -ge 1350 ] || die "--full-anchors wants stockfish ratings from 1350"
done
for r in $REFS; do
  [[ "$r" =~ ^[a-z0-9-]+:[0-9]+$ ]] && player_name "${r%%:*}" >/dev/null && [ "${r#*:}" -ge 1350 ] ||
    die "reference $r is not ENGINE:ELO (fairymax, hoichess, phalanx or phalanx-eN; ELO from 1350)"
done

# The pairings, one "A B GAMES" per line.
PAIRS=()
below=()
anchored=$((2 * GAMES))
[ "$LONG" = 1 ] && anchored=$GAMES
for l in "${LEVEL_LIST[@]}"; do
  if [ "$l" = "$MAX_ELO" ] && [ "$LONG" = 0 ]; then
    for a in $FULL_ANCHORS; do PAIRS+=("L$l SF$a $GAMES"); done
  elif [ "$l" -ge 1350 ]; then
    PAIRS+=("L$l SF$l $anchored")
  else
    below+=("$l")
  fi
done
if [ "$LONG" = 0 ]; then
  nb=${#below[@]}
  for ((i = 0; i + 1 < nb; i++)); do
    g=$GAMES
    [ "$i" = 0 ] && g=$((2 * GAMES))
    PAIRS+=("L${below[i]} L${below[i + 1]} $g")
  done
  if [ "$nb" -gt 0 ]; then
    g=$GAMES
    [ "$nb" = 1 ] && g=$((2 * GAMES))
    PAIRS+=("L${below[nb - 1]} SF1350 $g")
  fi
  for r in $REFS; do
    elo=${r#*:} nearest=${LEVEL_LIST[0]}
    for l in "${LEVEL_LIST[@]}"; do
      [ $(( (l - elo) * (l - elo) )) -lt $(( (nearest - elo) * (nearest - elo) )) ] && nearest=$l
    done
    PAIRS+=("${r%%:*} SF$elo $REF_GAMES" "${r%%:*} L$nearest $REF_GAMES")
  done
fi

# The smoke run plays the two levels against each other only.
[ "$SMOKE" = 1 ] && PAIRS=("L$MIN_ELO L$MAX_ELO $GAMES")

games_in() { [ -s "$1" ] && grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$1" || echo 0; }

pair_pgn() {  # "A B GAMES"
  local a b
  read -r a b _ <<< "$1"
  echo "$RESULTS/$(player_name "$a" | tr ' ' '-')_vs_$(player_name "$b" | tr ' ' '-').pgn"
}

if [ "$PLAN" = 1 ]; then
  for pair in "${PAIRS[@]}"; do
    read -r a b g <<< "$pair"
    have=$(games_in "$(pair_pgn "$pair")")
    printf '%-16s vs %-16s %3d of %d game(s)\n' "$(player_name "$a")" "$(player_name "$b")" "$have" "$g"
  done
  exit 0
fi

play_pair() {  # "A B GAMES"
  local a b g pgn
  read -r a b g <<< "$1"
  pgn=$(pair_pgn "$1")
  if [ "$(games_in "$pgn")" -ge "$g" ]; then return 0; fi
  engine_words "$a"; local first=("${ENGINE[@]}")
  engine_words "$b"; local second=("${ENGINE[@]}")
  tools/match.sh --pgn "$pgn" --games "$g" --tc "$TC" --inc "$INC" --max-moves "$MAX_MOVES" --hash 64 \
    "${first[@]}" "${second[@]}"
}

status=0
if [ "$FIT_ONLY" = 0 ]; then
  echo "calibrate: ${#PAIRS[@]} pairing(s) at ${TC}s + ${INC}s into $RESULTS"
  if [ "$JOBS" -ge 2 ]; then
    echo "calibrate: $JOBS matches at once; every engine searches with one thread and nobody ponders"
  fi
  # A simple pool: at most JOBS matches run; each one's output goes to its own log.
  running=0
  for pair in "${PAIRS[@]}"; do
    if [ "$JOBS" -le 1 ]; then
      play_pair "$pair" || status=1
      continue
    fi
    while [ "$running" -ge "$JOBS" ]; do
      wait -n || status=1
      running=$((running - 1))
    done
    log="$RESULTS/$(echo "${pair% *}" | tr ' ' '_').log"
    echo "calibrate: $pair (output in $log)"
    play_pair "$pair" > "$log" 2>&1 &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
fi

# The fit: all games of the folder, each stockfish level anchored at its number.
python3 - "$RESULTS" "$MAX_ELO" <<'EOF' || status=1
import glob, os, re, runpy, sys

results, max_elo = sys.argv[1], int(sys.argv[2])
# The fit's own functions, without running its command line.
elo_fit = runpy.run_path(os.path.join("tools", "elo-fit.py"), run_name="elo_fit")
read_games, fit, FitError = elo_fit["read_games"], elo_fit["fit"], elo_fit["FitError"]

pgns = sorted(glob.glob(os.path.join(results, "*.pgn")))
if not pgns:
    print("calibrate: no games in %s yet" % results)
    sys.exit(0)
games, skipped = read_games(pgns)
players = {p for w, b, _ in games for p in (w, b)}
anchors = {p: float(p.split()[1]) for p in players if re.fullmatch(r"Stockfish \d+", p)}
prior = 0.0
try:
    table = fit(games, anchors, prior)
except FitError as e:
    # A perfect score leaves a rating without a finite maximum: one virtual
    # draw per pair that met keeps it finite.
    print("calibrate: %s; fitted with 1 virtual draw per pair" % e)
    prior = 1.0
    try:
        table = fit(games, anchors, prior)
    except FitError as e:
        # Players the games do not yet tie to the anchors (a run stopped early).
        print("calibrate: no table yet: %s" % e)
        sys.exit(1)

lines = []
lines.append("%-6s  %-22s  %7s  %7s  %6s" % ("level", "label", "rating", "95%", "games"))
levels = sorted((int(p.split()[1][1:]), p) for p in table if re.fullmatch(r"Tolvane L\d+", p))
for level, name in levels:
    rating, error, count, _ = table[name]
    label = "%d (full strength)" % level if level >= max_elo else "%d" % level
    bar = "anchor" if error is None else "±%.0f" % error
    lines.append("%-6d  %-22s  %7.0f  %7s  %6d" % (level, label, rating, bar, count))
others = sorted((p for p in table if not re.fullmatch(r"Tolvane L\d+", p)), key=lambda p: -table[p][0])
if others:
    lines.append("")
    lines.append("%-30s  %7s  %7s  %6s" % ("other player", "rating", "95%", "games"))
    for name in others:
        rating, error, count, _ = table[name]
        bar = "anchor" if error is None else "±%.0f" % error
        lines.append("%-30s  %7.0f  %7s  %6d" % (name, rating, bar, count))
note = "%d game(s) in %d PGN file(s)" % (len(games), len(pgns))
if skipped:
    note += ", %d without a result skipped" % skipped
if prior:
    note += ", 1 virtual draw per pair"
if not anchors:
    note += ", no stockfish anchor: ratings average 0"
lines.append(note)
text = "\n".join(lines) + "\n"
print(text, end="")
with open(os.path.join(results, "table.txt"), "w") as f:
    f.write(text)
EOF

if [ "$SMOKE" = 1 ]; then
  n=$(cat "$RESULTS"/*.pgn 2>/dev/null | grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]')
  [ "$n" = "$GAMES" ] || { echo "calibrate: the smoke run has $n finished game(s), not $GAMES" >&2; status=1; }
fi
exit "$status"
