#!/usr/bin/env bash
# xboard dialogues whose commands arrive while helper threads search, run on
# an engine built with ThreadSanitizer (tools/run-tests.sh builds it in
# build-tsan): analyze during analysis and during pondering, which clear the
# hash tables, and the Log setting. Any data race ends the engine with status
# 66 and fails the script. Usage: tools/tsan-dialogues.sh [ENGINE]
set -euo pipefail
cd "$(dirname "$0")/.."
engine=$(realpath "${1:-build-tsan/tolvane}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-tsan-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"

# Runs the engine in the scratch folder on a dialogue: lines, and "sleep N" pauses.
dialogue() {  # name line...
  local name="$1" status
  shift
  set +e
  (
    for line in "$@"; do
      case "$line" in
        sleep\ *) sleep "${line#sleep }" ;;
        *) printf '%s\n' "$line" ;;
      esac
    done
  ) | (cd "$work" && timeout 120 "$engine") > "$work/out" 2>&1
  status=$?
  set -e
  if [ "$status" != 0 ]; then
    echo "tsan-dialogues: $name: exit status $status" >&2
    cat "$work/out" >&2
    exit 1
  fi
  echo "tsan-dialogues: $name: no race"
}

dialogue "analyze during analysis" xboard "protover 2" "cores 2" analyze "sleep 2" analyze "sleep 1" quit
dialogue "analyze during pondering, Log during analysis" xboard "protover 2" "cores 2" new hard "st 1" e2e4 \
  "sleep 3" analyze "sleep 1" "option Log=1" "sleep 1" "option Log=0" "sleep 1" exit quit
