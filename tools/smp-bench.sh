#!/usr/bin/env bash
# Measures what a second search thread buys, and prints figures (it judges
# nothing):
#
#   tools/smp-bench.sh                  time to depth 14 of 8 middle-game
#                                       positions with Threads 1 and 2, each
#                                       position's times and the median ratio
#   tools/smp-bench.sh --elo            a match of 2 threads against 1 thread
#                                       under xboard (tools/match.sh) at
#                                       10 s + 0.1 s, then the Elo difference
#                                       (tools/elo-fit.py)
#
# Options:
#   --threads N       the thread count set against 1 (default 2)
#   --engine PATH     Tolvane binary (default build/tolvane)
#   --hash MB         hash size of every run (default 128)
#   time to depth:
#   --depth D         search depth (default 14)
#   --runs R          searches per position and thread count; the median time
#                     counts (default 1)
#   --timeout S       limit of one search in seconds (default 600)
#   --elo:
#   --games N         games in the match (default 200)
#   --tc S --inc S    clock (default 10 and 0.1)
#   --pgn FILE        games are appended there, and a stopped run resumes
#                     from it (default smp-T<N>-vs-T1.pgn in the current folder)
#   --xboard          Tolvane speaks xboard and gets xboard's "cores N" (default:
#                     UCI through polyglot, with the Threads option)
#
# Each search starts a fresh engine (fresh hash) and runs "go depth D" after
# "setoption name Threads value N"; the time is the wall time from "go" to
# "bestmove". The two thread counts take turns at going first, so a load that
# drifts over the run does not favour either. An engine without a Threads
# option answers it with an info string, searches with one thread, and the
# ratios come out near 1.
#
# Exit status: 0 figures printed, 1 a search timed out or failed, or the
# match had abnormal ends, or its games allow no finite fit; 2 bad usage.
set -uo pipefail

CALLER=$PWD
cd "$(dirname "$0")/.." || exit 2
ROOT=$PWD

# Middle-game positions, both sides to move, quiet and tactical; none with a
# quick forced mate, which would end the search before the depth means much.
POSITIONS=(
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1"
  "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 b - - 3 11"
  "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1"
  "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - - 0 1"
  "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - - 0 1"
  "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - - 0 1"
  "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - - 0 1"
)

MODE=depth THREADS=2 ENGINE="$ROOT/build/tolvane" HASH=128 DEPTH=14 RUNS=1 LIMIT=600
GAMES=200 TC=10 INC=0.1 PGN="" KIND=tolvane-uci

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2; exit 2; }
die() { echo "smp-bench: $*" >&2; exit 2; }

while [ $# -gt 0 ]; do
  case "$1" in
    --elo) MODE=elo ;;
    --threads) THREADS="${2:-}"; shift ;;
    --engine) ENGINE="${2:-}"; shift ;;
    --hash) HASH="${2:-}"; shift ;;
    --depth) DEPTH="${2:-}"; shift ;;
    --runs) RUNS="${2:-}"; shift ;;
    --timeout) LIMIT="${2:-}"; shift ;;
    --games) GAMES="${2:-}"; shift ;;
    --tc) TC="${2:-}"; shift ;;
    --inc) INC="${2:-}"; shift ;;
    --pgn) PGN="${2:-}"; shift ;;
    --xboard) KIND=tolvane ;;
    -h|--help) usage ;;
    *) echo "smp-bench: unknown option $1" >&2; usage ;;
  esac
  shift
done

is_count() { [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -ge 1 ]; }
is_count "$THREADS" && [ "$THREADS" -ge 2 ] || die "--threads wants 2 or more"
for v in HASH DEPTH RUNS LIMIT GAMES TC; do
  is_count "${!v}" || die "--$(echo "$v" | tr 'A-Z' 'a-z') wants a positive whole number"
done
case "$ENGINE" in /*) ;; *) ENGINE="$CALLER/$ENGINE" ;; esac
[ -x "$ENGINE" ] || die "no engine at $ENGINE (build target tolvane first)"

if [ "$MODE" = elo ]; then
  [ -n "$PGN" ] || PGN="smp-T$THREADS-vs-T1.pgn"
  case "$PGN" in /*) ;; *) PGN="$CALLER/$PGN" ;; esac
  strong="Tolvane T$THREADS" weak="Tolvane T1"
  tools/match.sh --pgn "$PGN" --games "$GAMES" --tc "$TC" --inc "$INC" --hash "$HASH" \
    --engine "$KIND" bin="$ENGINE" threads="$THREADS" name="$strong" \
    --engine "$KIND" bin="$ENGINE" threads=1 name="$weak"
  status=$?
  [ "$status" = 130 ] && exit 130
  python3 tools/elo-fit.py --anchor "$weak=0" "$PGN" || status=1
  exit $(( status ? 1 : 0 ))
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-smp-XXXXXX") || exit 2
trap 'rm -rf "$WORK"' EXIT
cp -r "$ROOT"/runtime/* "$WORK"/ || exit 2

now() { echo "${EPOCHREALTIME/[,.]/}"; }  # microseconds

# One search: prints "ok seconds nodes has-threads(0/1)", or "timeout" or
# "failed". The engine runs in the copy of runtime/ under a time limit of its own.
search() {  # fen threads
  local fen="$1" threads="$2" line nodes="" start end deadline status=failed has=0
  coproc ENG { cd "$WORK" && exec timeout -k 5 "$((LIMIT + 30))" "$ENGINE" 2>&1; }
  local in=${ENG[1]} out=${ENG[0]} pid=$ENG_PID
  # Reads lines until one matches; gives up at the deadline (epoch seconds).
  expect() {  # pattern deadline
    local left
    while :; do
      left=$(( $2 - EPOCHSECONDS ))
      [ "$left" -gt 0 ] || return 1
      IFS= read -r -t "$left" line <&"$out" || return 1
      line=${line%$'\r'}
      case "$line" in "option name Threads "*) has=1 ;; esac
      case "$line" in "info depth "*" nodes "*) nodes=${line##* nodes }; nodes=${nodes%% *} ;; esac
      [[ "$line" =~ $1 ]] && return 0
    done
  }
  {
    printf 'uci\n' 1>&"$in"
    expect '^uciok' $((EPOCHSECONDS + 30)) &&
    printf 'setoption name Threads value %s\nsetoption name Hash value %s\nsetoption name OwnBook value false\nucinewgame\nposition fen %s\nisready\n' \
      "$threads" "$HASH" "$fen" 1>&"$in" &&
    expect '^readyok' $((EPOCHSECONDS + 60)) &&
    start=$(now) && deadline=$((EPOCHSECONDS + LIMIT)) &&
    printf 'go depth %s\n' "$DEPTH" 1>&"$in" &&
    if expect '^bestmove' "$deadline"; then
      end=$(now) status=ok
    else
      status=timeout
    fi
  } 2>/dev/null
  printf 'quit\n' 1>&"$in" 2>/dev/null
  # timeout passes a TERM on to the engine; a KILL would leave it running.
  for signal in none TERM KILL; do
    [ "$signal" = none ] || kill "-$signal" "$pid" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.5; done
  done
  wait "$pid" 2>/dev/null
  if [ "$status" = ok ]; then
    awk -v us=$((end - start)) -v n="${nodes:-0}" -v has="$has" 'BEGIN { printf "ok %.3f %s %d\n", us / 1e6, n, has }'
  else
    echo "$status"
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "smp-bench: depth $DEPTH, Threads 1 against $THREADS, hash $HASH MB, ${#POSITIONS[@]} positions, $RUNS run(s), engine $ENGINE"
printf '%4s %10s %10s %7s %12s %12s\n' pos "T1 s" "T$THREADS s" ratio "T1 nodes" "T$THREADS nodes"
failed=0 ratios="" HAS_THREADS=0
for p in "${!POSITIONS[@]}"; do
  fen=${POSITIONS[p]}
  declare -A times=() nodes=()
  order="1 $THREADS"
  [ $(( p % 2 )) = 1 ] && order="$THREADS 1"
  for _ in $(seq "$RUNS"); do
    for t in $order; do
      read -r status secs count has < <(search "$fen" "$t")
      if [ "$status" = ok ]; then
        times[$t]+="$secs"$'\n' nodes[$t]=$count
        [ "$has" = 1 ] && HAS_THREADS=1
      else
        echo "smp-bench: position $((p + 1)), Threads $t: $status" >&2
        failed=1
      fi
    done
    order=$(echo "$order" | awk '{ print $2, $1 }')
  done
  t1=$(printf '%s' "${times[1]:-}" | median) tn=$(printf '%s' "${times[$THREADS]:-}" | median)
  ratio="-"
  if [ "$t1" != - ] && [ "$tn" != - ]; then
    ratio=$(awk -v a="$t1" -v b="$tn" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    ratios+="$ratio"$'\n'
  fi
  printf '%4d %10s %10s %7s %12s %12s\n' $((p + 1)) "$t1" "$tn" "$ratio" "${nodes[1]:--}" "${nodes[$THREADS]:--}"
  unset times nodes
done
[ "$HAS_THREADS" = 1 ] || echo "smp-bench: note: the engine has no Threads option; every search used one thread"
echo "smp-bench: median speed-up to depth $DEPTH (T1 time / T$THREADS time): $(printf '%s' "$ratios" | median)"
exit "$failed"
