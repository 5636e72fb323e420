#!/usr/bin/env bash
# Speed of the WebAssembly engine against the native one: `tolvane bench` of
# build/tolvane and of the web build in one file under Node
# (build-web/tolvane_node.js), in turn, pair by pair, after a warm-up pair
# that is not counted. Prints each pair's nodes/s, both medians, the median
# of the ratios web / native and both node counts, which must be equal (the
# script fails otherwise). Then how long a `stop` takes to bring the bestmove
# of an infinite analysis under Node, as a median of a few tries.
#
#   tools/bench-web.sh [pairs]      (default 5; builds both engines first)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs="${1:-5}"
root="$(pwd)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tolvane >/dev/null
tools/build-web.sh --engine-only >/dev/null

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
field() { sed -n "s/^$1: \\([0-9]*\\).*/\\1/p" | tail -1; }

cd runtime   # the benchmark runs where the engine runs
native=("$root/build/tolvane" bench)
web=(node "$root/build-web/tolvane_node.js" bench)
"${native[@]}" >/dev/null   # the warm-up pair
"${web[@]}" >/dev/null
native_speeds=() web_speeds=() ratios=()
native_nodes="" web_nodes=""
for ((i = 1; i <= pairs; i++)); do
  native_out="$("${native[@]}")"
  web_out="$("${web[@]}")"
  n=$(field "Nodes\\/second" <<<"$native_out")
  w=$(field "Nodes\\/second" <<<"$web_out")
  native_nodes=$(field "Total nodes" <<<"$native_out")
  web_nodes=$(field "Total nodes" <<<"$web_out")
  ratio=$(awk -v a="$w" -v b="$n" 'BEGIN {printf "%.3f", a / b}')
  printf 'pair %d: native %s nodes/s, web %s nodes/s, ratio %s\n' "$i" "$n" "$w" "$ratio"
  native_speeds+=("$n") web_speeds+=("$w") ratios+=("$ratio")
done
printf 'median: native %s nodes/s, web %s nodes/s, web/native %s\n' \
  "$(printf '%s\n' "${native_speeds[@]}" | median)" "$(printf '%s\n' "${web_speeds[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)"
echo "nodes: native $native_nodes, web $web_nodes"
[ "$native_nodes" = "$web_nodes" ] || { echo "the node counts differ: the web build searches differently" >&2; exit 1; }
node "$root/tools/web-stop.mjs" "$root/build-web/tolvane_node.js"
