#!/usr/bin/env bash
# Perft speed on the standard positions against another commit: builds REF's
# bench_perft in a scratch folder, then runs both builds' bench_perft in turn,
# pair by pair (a machine whose speed drifts still gives a fair ratio), after
# a warm-up pair that is not counted. Prints each pair's total leaves per
# second, both medians and the median of the ratios this tree / REF, and
# fails when the two builds count different leaves.
#
#   tools/perft-compare.sh REF [runs]     (default 7 pairs)
#
# The current tree's program is build/tools/bench_perft, built here first.
set -euo pipefail
cd "$(dirname "$0")/.."
ref="${1:?usage: tools/perft-compare.sh REF [runs]}"
runs="${2:-7}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-perft-compare.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

commit="$(git rev-parse --verify "$ref^{commit}")"
echo "building $ref ($commit) in $scratch"
git archive "$commit" | tar -x -C "$scratch"
cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF >/dev/null
cmake --build "$scratch/build" -j"$(nproc)" --target bench_perft >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target bench_perft >/dev/null

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
# The total line: "total leaves N  T ms  S M leaves/s".
leaves() { awk '$1 == "total" { print $3 }'; }
speed() { awk '$1 == "total" { print $(NF - 2) }'; }

new_bin=build/tools/bench_perft ref_bin="$scratch/build/tools/bench_perft"
"$new_bin" >/dev/null   # the warm-up pair
"$ref_bin" >/dev/null
new_speeds=() ref_speeds=() ratios=()
for ((i = 1; i <= runs; i++)); do
  new_out="$("$new_bin")"
  ref_out="$("$ref_bin")"
  n=$(speed <<<"$new_out") r=$(speed <<<"$ref_out")
  new_speeds+=("$n") ref_speeds+=("$r")
  ratios+=("$(awk -v a="$n" -v b="$r" 'BEGIN {printf "%.3f", a / (b > 0 ? b : 1)}')")
  printf 'pair %d: %s / %s M leaves/s = %s\n' "$i" "$n" "$r" "${ratios[-1]}"
  new_leaves=$(leaves <<<"$new_out") ref_leaves=$(leaves <<<"$ref_out")
done
printf 'this tree: %s M leaves/s (median of %d)   leaves %s\n' "$(printf '%s\n' "${new_speeds[@]}" | median)" "$runs" "$new_leaves"
printf '%-9s  %s M leaves/s                leaves %s\n' "$ref" "$(printf '%s\n' "${ref_speeds[@]}" | median)" "$ref_leaves"
printf 'perft speed ratio (this tree / %s): %s\n' "$ref" "$(printf '%s\n' "${ratios[@]}" | median)"
if [ "$new_leaves" != "$ref_leaves" ]; then
  echo "leaf counts differ: the move generator has changed" >&2
  exit 1
fi
