#!/usr/bin/env bash
# Search speed against another commit: builds REF in a scratch folder, then
# runs `tolvane bench` of both builds in turn, pair by pair (a machine whose
# speed drifts still gives a fair ratio). A first pair, not counted, warms
# the caches, the page tables and the processor's clock. Prints each pair's
# figures, both median speeds, the median of the ratios this tree / REF, and
# both node counts, which must be equal: a difference means play changed, and
# the script fails.
#
#   tools/bench-compare.sh REF [runs] [depth]     (default 5 pairs at the bench's own depth)
#
# The current tree's engine is build/tolvane, built here first.
set -euo pipefail
cd "$(dirname "$0")/.."
ref="${1:?usage: tools/bench-compare.sh REF [runs] [depth]}"
runs="${2:-5}"
depth=("${@:3:1}")   # empty: `tolvane bench` picks its own depth
root="$(pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench-compare.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

commit="$(git rev-parse --verify "$ref^{commit}")"
echo "building $ref ($commit) in $scratch"
git archive "$commit" | tar -x -C "$scratch"
cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF >/dev/null
cmake --build "$scratch/build" -j"$(nproc)" --target tolvane >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tolvane >/dev/null

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
field() { sed -n "s/^$1: \\([0-9]*\\).*/\\1/p" | tail -1; }

cd runtime   # the benchmark runs where the engine runs
new_speeds=() ref_speeds=() ratios=()
new_nodes="" ref_nodes=""
"$root/build/tolvane" bench "${depth[@]}" >/dev/null   # the warm-up pair
"$scratch/build/tolvane" bench "${depth[@]}" >/dev/null
for ((i = 1; i <= runs; i++)); do
  new_out="$("$root/build/tolvane" bench "${depth[@]}")"
  ref_out="$("$scratch/build/tolvane" bench "${depth[@]}")"
  n=$(field "Nodes\\/second" <<<"$new_out") r=$(field "Nodes\\/second" <<<"$ref_out")
  new_speeds+=("$n") ref_speeds+=("$r")
  ratios+=("$(awk -v a="$n" -v b="$r" 'BEGIN {printf "%.3f", a / (b > 0 ? b : 1)}')")
  printf 'pair %d: %s / %s nodes/s = %s\n' "$i" "$n" "$r" "${ratios[-1]}"
  new_nodes=$(field "Total nodes" <<<"$new_out")
  ref_nodes=$(field "Total nodes" <<<"$ref_out")
done
printf 'this tree: %s nodes/s (median of %d)   total nodes %s\n' "$(printf '%s\n' "${new_speeds[@]}" | median)" "$runs" "$new_nodes"
printf '%-9s  %s nodes/s                total nodes %s\n' "$ref" "$(printf '%s\n' "${ref_speeds[@]}" | median)" "$ref_nodes"
printf 'speed ratio (this tree / %s): %s\n' "$ref" "$(printf '%s\n' "${ratios[@]}" | median)"
if [ "$new_nodes" != "$ref_nodes" ]; then
  echo "node counts differ: play has changed" >&2
  exit 1
fi
