#!/usr/bin/env bash
# Plays this tree's engine against the engine of another commit under the real
# xboard (tools/match.sh) and prints the score and the fitted Elo difference
# (tools/elo-fit.py): the check that a change meant to alter play costs no
# strength. It judges nothing.
#
#   tools/selfplay-vs.sh REF [--games N] [--tc S] [--inc S] [--jobs J] [--dir DIR]
#
#   REF        commit of the baseline engine, built in DIR/ref-build
#   --games N  games in all (default 200), split over the jobs
#   --tc, --inc  clock (default 10 s + 0.1 s)
#   --jobs J   matches played at once, each on its own share of the openings
#              and its own PGN (default 1); on a machine with C cores, J up to
#              C/2 keeps every engine on a core of its own while it thinks
#   --dir DIR  where the baseline is built and the games are kept (default
#              tools/results/selfplay-REF): rerun the same command to resume
#
# Both engines play with their own default settings (one thread, 128 MB),
# each opening twice with colours swapped. Exit status: that of the matches
# (0 all games ended normally), 2 bad usage.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
ROOT=$PWD
REF="${1:?usage: tools/selfplay-vs.sh REF [--games N] [--tc S] [--inc S] [--jobs J] [--dir DIR]}"
shift
GAMES=200 TC=10 INC=0.1 JOBS=1 DIR=""
while [ $# -gt 0 ]; do
  case "$1" in
    --games) GAMES="$2"; shift ;;
    --tc) TC="$2"; shift ;;
    --inc) INC="$2"; shift ;;
    --jobs) JOBS="$2"; shift ;;
    --dir) DIR="$2"; shift ;;
    *) echo "selfplay-vs: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
commit=$(git rev-parse --verify --short "$REF^{commit}") || exit 2
[ -n "$DIR" ] || DIR="tools/results/selfplay-$commit"
mkdir -p "$DIR"
DIR=$(cd "$DIR" && pwd)

# The baseline's engine, built once and kept for resumed runs.
if [ ! -x "$DIR/ref-build/tolvane" ]; then
  rm -rf "$DIR/ref-src"
  mkdir -p "$DIR/ref-src"
  git archive "$commit" | tar -x -C "$DIR/ref-src"
  cmake -S "$DIR/ref-src" -B "$DIR/ref-build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF >/dev/null &&
    cmake --build "$DIR/ref-build" -j"$(nproc)" --target tolvane >/dev/null || exit 2
fi
# This tree's engine is copied on the first run and kept, so that neither a
# rebuild during the match nor later commits change the engine a resumed run
# plays with (remove DIR/new-tolvane to measure a newer tree).
if [ ! -x "$DIR/new-tolvane" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j"$(nproc)" --target tolvane >/dev/null || exit 2
  cp build/tolvane "$DIR/new-tolvane"
fi

# Each job plays every J-th opening row (the regular ones, as match.sh's default).
awk '/ # A00 / { next } { sub(/\r$/, ""); print }' tools/books/openings.txt > "$DIR/openings.txt"
status=0
pids=()
for ((job = 0; job < JOBS; job++)); do
  awk -v j="$JOBS" -v k="$job" '(NR - 1) % j == k' "$DIR/openings.txt" > "$DIR/openings-$job.txt"
  games=$(( GAMES / JOBS + (job < GAMES % JOBS ? 1 : 0) ))
  tools/match.sh --pgn "$DIR/games-$job.pgn" --games "$games" --tc "$TC" --inc "$INC" \
    --openings "$DIR/openings-$job.txt" \
    --engine tolvane name="Tolvane new" bin="$DIR/new-tolvane" \
    --engine tolvane name="Tolvane $commit" bin="$DIR/ref-build/tolvane" > "$DIR/match-$job.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=$?; done

pgns=("$DIR"/games-*.pgn)
awk '/^\[White / { w = $0 } /^\[Result / {
       r = $2; gsub(/[]"]/, "", r)
       new_white = (w ~ /"Tolvane new"/)
       if (r == "1-0") s += new_white; else if (r == "0-1") s += !new_white; else if (r == "1/2-1/2") s += 0.5; else next
       n++
     } END { if (n) printf "games %d, Tolvane new scored %.1f (%.1f%%) against the baseline\n", n, s, 100 * s / n }' "${pgns[@]}"
python3 tools/elo-fit.py --anchor "Tolvane $commit=0" "${pgns[@]}"
exit $status
