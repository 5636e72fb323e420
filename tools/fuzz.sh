#!/usr/bin/env bash
# Builds the engine core and the fuzz targets of fuzz/ with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each target for a
# bounded time over a fresh copy of its seed corpus. Any crash, sanitizer
# report, leak or hang fails the script; the input that caused it is kept in
# build-fuzz/artifacts/ and can be replayed with build-fuzz/fuzz_<name> <file>.
#
#   tools/fuzz.sh                  every target, 300 seconds each
#   tools/fuzz.sh --ci             every target, 25 seconds each
#   tools/fuzz.sh --time 60 fen    only fuzz_fen, 60 seconds
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds=300
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) seconds=25 ;;
    --time) seconds="$2"; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) targets+=("${1#fuzz_}") ;;
  esac
  shift
done
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    targets+=("${name#fuzz_}")
  done
fi

build="$root/build-fuzz"
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j2 --target "${build_targets[@]}"

# Largest input per target: every run of the book target replays each line of
# its books for four positions, and the cost grows with the square of the
# book's length: short books reach every branch of the walk far more often.
max_len() {
  case "$1" in
    fen) echo 512 ;;
    config) echo 4096 ;;
    book) echo 700 ;;
    *) echo 4096 ;;
  esac
}

mkdir -p "$build/artifacts"
summary=()
failed=0
for t in "${targets[@]}"; do
  run="$build/run/$t"
  rm -rf "$run"
  mkdir -p "$run/corpus"
  if [ -d "fuzz/corpus/$t" ]; then cp -r "fuzz/corpus/$t/." "$run/corpus/"; fi
  echo "== fuzz_$t: ${seconds}s"
  set +e
  "$build/fuzz_$t" "$run/corpus" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -max_len="$(max_len "$t")" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" >"$run/log" 2>&1
  status=$?
  set -e
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -n 1)"
  if [ $status -ne 0 ]; then
    failed=1
    summary+=("fuzz_$t: FAILED (status $status, ${execs:-?} executions), log $run/log")
    grep -E 'ERROR|SUMMARY|runtime error|fuzz_[a-z]+: |Test unit written' "$run/log" | head -n 20 || true
  else
    summary+=("fuzz_$t: ok, ${execs:-?} executions")
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
