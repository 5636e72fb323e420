#!/usr/bin/env bash
# The first search after a hash change, against another commit: builds REF in
# a scratch folder, then drives both engines in turn through UCI, pair by pair
# (a machine whose speed drifts still gives a fair comparison), and prints the
# medians. Figures only: nothing is asserted.
#
#   tools/bench-first-search.sh REF [runs] [hash MB]   (default 5 pairs, 1024 MB)
#   tools/bench-first-search.sh --binaries OLD NEW [runs] [hash MB]
#
# Each run starts a fresh engine in a copy of runtime/ and measures, in ms:
#   startup   start-up to exit: `quit` as the only command, shipped Tolvane.ini
#   ready     setoption name Hash value <MB>, then isready until readyok
#   movetime  the first `go movetime 200` after that, until bestmove
#   isready   a second engine, the same Hash: isready sent 50 ms into its first
#             `go infinite`, until readyok
#   stop      then stop, until bestmove
# OwnBook is off, so the first search is a search and not a book move.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-first-search.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

if [ "${1:-}" = "--binaries" ]; then
  old="${2:?usage: --binaries OLD NEW [runs] [hash MB]}" new="${3:?usage: --binaries OLD NEW [runs] [hash MB]}"
  old_name="$old" new_name="$new"
  shift 3
else
  ref="${1:?usage: tools/bench-first-search.sh REF [runs] [hash MB]}"
  shift
  commit="$(git rev-parse --verify "$ref^{commit}")"
  echo "building $ref ($commit) in $scratch"
  git archive "$commit" | tar -x -C "$scratch"
  cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF >/dev/null
  cmake --build "$scratch/build" -j2 --target tolvane >/dev/null
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j2 --target tolvane >/dev/null
  old="$scratch/build/tolvane" new="$root/build/tolvane"
  old_name="$ref" new_name="this tree"
fi
runs="${1:-5}"
hash_mb="${2:-1024}"
for bin in "$old" "$new"; do
  [ -x "$bin" ] || { echo "bench-first-search: no engine at $bin" >&2; exit 2; }
done
old="$(cd "$(dirname "$old")" && pwd)/$(basename "$old")"
new="$(cd "$(dirname "$new")" && pwd)/$(basename "$new")"
mkdir -p "$scratch/run"
cp -r "$root"/runtime/* "$scratch/run/"

now_ms() { local t=$EPOCHREALTIME; echo $(( ${t/[.,]/} / 1000 )); }
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Reads the engine's output until a line starting with $1; fails after 30 s.
wait_for() {
  local line
  while IFS= read -r -t 30 line <&"${ENGINE[0]}"; do
    [[ "$line" == "$1"* ]] && return 0
  done
  echo "bench-first-search: no '$1' from the engine" >&2
  exit 1
}

start_engine() {  # binary
  coproc ENGINE { cd "$scratch/run" && exec "$1" 2>/dev/null; }
  echo uci >&"${ENGINE[1]}"
  wait_for uciok
  echo "setoption name OwnBook value false" >&"${ENGINE[1]}"
}

stop_engine() {
  echo quit >&"${ENGINE[1]}"
  wait "$ENGINE_PID" 2>/dev/null || true
}

# One run of one binary: prints "startup ready movetime isready stop".
measure() {
  local bin="$1" t0 startup ready movetime isready stop
  t0=$(now_ms)
  (cd "$scratch/run" && "$bin" <<<quit >/dev/null 2>&1)
  startup=$(( $(now_ms) - t0 ))

  start_engine "$bin"
  t0=$(now_ms)
  echo "setoption name Hash value $hash_mb" >&"${ENGINE[1]}"
  echo isready >&"${ENGINE[1]}"
  wait_for readyok
  ready=$(( $(now_ms) - t0 ))
  echo "position startpos" >&"${ENGINE[1]}"
  t0=$(now_ms)
  echo "go movetime 200" >&"${ENGINE[1]}"
  wait_for bestmove
  movetime=$(( $(now_ms) - t0 ))
  stop_engine

  start_engine "$bin"
  echo "setoption name Hash value $hash_mb" >&"${ENGINE[1]}"
  echo isready >&"${ENGINE[1]}"
  wait_for readyok
  echo "position startpos" >&"${ENGINE[1]}"
  echo "go infinite" >&"${ENGINE[1]}"
  sleep 0.05
  t0=$(now_ms)
  echo isready >&"${ENGINE[1]}"
  wait_for readyok
  isready=$(( $(now_ms) - t0 ))
  t0=$(now_ms)
  echo stop >&"${ENGINE[1]}"
  wait_for bestmove
  stop=$(( $(now_ms) - t0 ))
  stop_engine
  echo "$startup $ready $movetime $isready $stop"
}

names=(startup ready movetime isready stop)
declare -A figures
echo "pairs: $runs, Hash $hash_mb MB; figures in ms (old | new)"
for ((i = 1; i <= runs; i++)); do
  read -r -a a <<<"$(measure "$old")"
  read -r -a b <<<"$(measure "$new")"
  printf 'pair %d:' "$i"
  for k in 0 1 2 3 4; do
    figures[old,$k]+="${a[$k]} " figures[new,$k]+="${b[$k]} "
    printf '  %s %s | %s' "${names[$k]}" "${a[$k]}" "${b[$k]}"
  done
  printf '\n'
done
printf '%-10s %12s %12s\n' "median ms" "old" "new"
for k in 0 1 2 3 4; do
  printf '%-10s %12s %12s\n' "${names[$k]}" \
    "$(tr ' ' '\n' <<<"${figures[old,$k]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${figures[new,$k]}" | grep . | median)"
done
echo "old: $old_name   new: $new_name"
