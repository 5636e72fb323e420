#!/usr/bin/env bash
# What several lines cost, printed only (timings are never asserted):
#  (a) the benchmark's speed of this tree against REF, pair by pair, with
#      tools/bench-compare.sh: one line (MultiPV 1, the default) must cost
#      nothing, and the node counts must be equal;
#  (b) the time `go depth D` from the start position takes under UCI with
#      MultiPV 3 against MultiPV 1 (the engine's own time on its closing info
#      line), pair by pair after a warm-up pair, fresh engine and tables for
#      each search, no book: both medians and the median of the ratios.
#
#   tools/bench-multipv.sh [REF] [pairs] [depth]   (default: main, 5 pairs, depth 10)
#
# REF "-" leaves out (a). A shared or loaded machine makes every figure noisy:
# the pairs are there so that a drift hits both sides alike.
set -euo pipefail
cd "$(dirname "$0")/.."
ref="${1:-main}"
pairs="${2:-5}"
depth="${3:-10}"
lines=3
root="$(pwd)"

if [ "$ref" != "-" ]; then
  echo "== (a) bench speed, this tree against $ref"
  tools/bench-compare.sh "$ref" "$pairs"
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$(nproc)" --target tolvane >/dev/null
fi

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# One search of the start position to depth with the given lines: "ms nodes"
# from the closing info line. The end of input lets the search finish and
# the engine end after its bestmove.
search() {  # multipv
  printf 'uci\nsetoption name OwnBook value false\nsetoption name MultiPV value %s\nisready\nposition startpos\ngo depth %s\n' \
    "$1" "$depth" |
    timeout 600 "$root/build/tolvane" |
    awk '/^info depth [0-9]+ seldepth [0-9]+ nodes / { for (i = 1; i < NF; i++) { if ($i == "time") t = $(i + 1); if ($i == "nodes") n = $(i + 1) } }
         END { if (t == "") exit 1; print t, n }'
}

echo "== (b) go depth $depth from the start position: MultiPV $lines against MultiPV 1"
cd runtime   # the engine runs where its Tolvane.ini is
search 1 >/dev/null   # the warm-up pair
search "$lines" >/dev/null
one=() many=() ratios=()
for ((i = 1; i <= pairs; i++)); do
  read -r t1 n1 < <(search 1)
  read -r tn nn < <(search "$lines")
  one+=("$t1") many+=("$tn")
  ratios+=("$(awk -v a="$tn" -v b="$t1" 'BEGIN {printf "%.2f", a / (b > 0 ? b : 1)}')")
  printf 'pair %d: MultiPV 1 %s ms (%s nodes), MultiPV %d %s ms (%s nodes), ratio %s\n' \
    "$i" "$t1" "$n1" "$lines" "$tn" "$nn" "${ratios[-1]}"
done
printf 'MultiPV 1: %s ms (median of %d)\n' "$(printf '%s\n' "${one[@]}" | median)" "$pairs"
printf 'MultiPV %d: %s ms (median of %d)\n' "$lines" "$(printf '%s\n' "${many[@]}" | median)" "$pairs"
printf 'time ratio MultiPV %d / MultiPV 1: %s (median of the pairs; aim: at most 2.5)\n' "$lines" \
  "$(printf '%s\n' "${ratios[@]}" | median)"
