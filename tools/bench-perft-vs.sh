#!/usr/bin/env bash
# Perft speed against Debian's stockfish, used only as a yardstick: both
# engines run as whole processes (start-up included) on the same positions,
# in turn, pair by pair, so a machine whose speed drifts still gives a fair
# ratio. Prints each position's median times and the median of the ratios
# Tolvane / stockfish; below 0.5 meets the target of half stockfish's time.
# First it prints Tolvane's start-up: launch to exit on quit with the shipped
# runtime/Tolvane.ini (the target is under 100 ms).
#
#   tools/bench-perft-vs.sh [runs]        (default 5 pairs per position)
#
# TOLVANE (default build/tolvane) and STOCKFISH (default /usr/games/stockfish)
# name the programs. Checks that both report the same leaf count.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
tolvane="${TOLVANE:-build/tolvane}"
stockfish="${STOCKFISH:-/usr/games/stockfish}"
[ -x "$tolvane" ] || { echo "no engine at $tolvane: build first (cmake --build build)" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "no stockfish at $stockfish (apt-get install stockfish)" >&2; exit 1; }

# name | FEN | depth
positions=(
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5"
)

now_ns() { date +%s%N; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

cd runtime   # the engine reads its configuration and books from here
tolvane="$(cd .. && realpath "$tolvane")"
startups=()
for ((i = 0; i < runs; i++)); do
  start=$(now_ns)
  printf 'quit\n' | "$tolvane" >/dev/null
  end=$(now_ns)
  startups+=("$(( (end - start) / 1000000 ))")
done
printf 'start-up to quit: %s ms (median of %d)\n' "$(printf '%s\n' "${startups[@]}" | median)" "$runs"

status=0
for entry in "${positions[@]}"; do
  IFS='|' read -r name fen depth <<<"$entry"
  t_times=() s_times=() ratios=()
  t_count="" s_count=""
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    t_out=$(printf 'xboard\nsetboard %s\nperft %s\nquit\n' "$fen" "$depth" | "$tolvane")
    mid=$(now_ns)
    s_out=$(printf 'position fen %s\ngo perft %s\nquit\n' "$fen" "$depth" | "$stockfish")
    end=$(now_ns)
    t=$(( (mid - start) / 1000000 )) s=$(( (end - mid) / 1000000 ))
    t_times+=("$t") s_times+=("$s")
    ratios+=("$(awk -v a="$t" -v b="$s" 'BEGIN {printf "%.3f", a / (b > 0 ? b : 1)}')")
    t_count=$(sed -n 's/.*perft [0-9]* = \([0-9]*\).*/\1/p' <<<"$t_out" | tail -1)
    s_count=$(sed -n 's/^Nodes searched: \([0-9]*\).*/\1/p' <<<"$s_out" | tail -1)
  done
  tm=$(printf '%s\n' "${t_times[@]}" | median)
  sm=$(printf '%s\n' "${s_times[@]}" | median)
  rm=$(printf '%s\n' "${ratios[@]}" | median)
  printf '%-9s perft %s: tolvane %6s ms  stockfish %6s ms  ratio %s  (leaves %s / %s)\n' \
    "$name" "$depth" "$tm" "$sm" "$rm" "${t_count:-?}" "${s_count:-?}"
  if [ "$t_count" != "$s_count" ]; then
    echo "  leaf counts differ" >&2
    status=1
  fi
done
exit "$status"
