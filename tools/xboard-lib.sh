# Shared by the scripts that play games under the real xboard, headless
# (xboard-match.sh, match.sh): engine folders with a wrapper that records how
# each engine process ended, Wine set-up for Windows engines, starting xboard
# in a process group of its own, watching it for crashed and stalled engines,
# and reading results and end reasons back from the PGN it saved.
#
# Source it; it sets no shell options. Before xb_engine_dir, xb_start and the
# checks, set XB_OUT (an absolute folder: events/, home/ and the engine
# folders live there), XB_ROOT (the repository) and XB_LOG (1: Tolvane
# engines write their own logs).

XB_OUT="${XB_OUT:-}" XB_ROOT="${XB_ROOT:-}" XB_LOG="${XB_LOG:-0}"
XB_SEP=$'\037'
XB_PID="" XB_STATUS=0 XB_CRASHED="" XB_STALLED="" XB_NOTE=""

# End reasons xboard writes into the PGN for games that did not end as chess
# games end: forfeits, false claims, illegal moves, engines that went away.
XB_ABNORMAL_REASONS='on time|flag|forfeit|false|illegal|invalid|error|exited|unexpected|xboard exit|abort|disconnect'

# Clears the record of engine ends; the wrappers write into events/.
xb_reset_events() {
  rm -rf "$XB_OUT/events"
  mkdir -p "$XB_OUT/events" "$XB_OUT/home"
}

# An engine folder: Tolvane's runtime files for Tolvane, nothing for others,
# and a wrapper engine.sh that runs the engine as a child and records how it
# ended. xboard itself never notices an engine that dies; xb_watch does.
# ARGS are the engine's command-line arguments, written into the wrapper as
# given (shell words). With XB_NO_BOOK=1 a Tolvane folder has no book files,
# and no installed ones are found either. THREADS, when given, pins the
# engine's search threads: xboard has one cores setting for both engines and
# sends it before every game, so the wrapper rewrites every "cores" line (and,
# behind polyglot, every "setoption name Threads") to that count.
xb_engine_dir() {  # dir binary tolvane(0/1) [args] [threads]
  local dir="$1" bin="$2" tolvane="$3" args="${4:-}" threads="${5:-}" runner="" environment="" input="<&0"
  case "$bin" in *.exe) runner="wine " ;; esac
  mkdir -p "$dir"
  if [ "$tolvane" = 1 ]; then
    cp -r "$XB_ROOT"/runtime/* "$dir"/ || return 1
    if [ "$XB_LOG" = 1 ] && [ -f "$dir/Tolvane.ini" ]; then
      sed -i 's/^logfile=.*/logfile=1/I' "$dir/Tolvane.ini"
    fi
    if [ "${XB_NO_BOOK:-0}" = 1 ]; then
      rm -f "$dir"/*.bin
      environment="TOLVANE_DATA_DIR= "
    fi
  fi
  if [ -n "$threads" ]; then
    input="< <(sed -u -e 's/^cores .*/cores $threads/' -e 's/^setoption name Threads value .*/setoption name Threads value $threads/')"
  fi
  cat > "$dir/engine.sh" <<EOF
#!/usr/bin/env bash
# Runs the engine as a child so that its end can be recorded.
events="$XB_OUT/events/\$\$"
$environment$runner"$bin" $args $input &
child=\$!
echo "\$child" > "\$events.pid"
# Termination is passed on; an interrupt is left alone, as the engine's own
# business (a background child ignores it anyway).
stop() { trapped=1; kill -TERM "\$child" 2>/dev/null; echo terminated > "\$events.signal"; }
trap stop TERM HUP
trap '' INT
status=0
while :; do
  trapped=""
  wait "\$child"; status=\$?
  [ -z "\$trapped" ] && break   # not interrupted: this is the child's own status
done
echo "\$status" > "\$events.status"
exit "\$status"
EOF
  chmod +x "$dir/engine.sh"
}

# Windows engines run under Wine: a prefix in XB_OUT unless the caller gave
# one, made before the clocks start (a first start takes a while), and a Wine
# server started here, outside xboard's process group, so that the checks see
# only xboard and the engines there. The caller stops the server at exit.
xb_wine_setup() {
  command -v wine >/dev/null || { echo "$XB_NAME: wine is not installed" >&2; return 1; }
  export WINEDEBUG=-all
  if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$XB_OUT/wine"
  fi
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  wineboot -i >/dev/null 2>&1 || { echo "$XB_NAME: wineboot failed for $WINEPREFIX" >&2; return 1; }
  wineserver -p >/dev/null 2>&1 || true
}

# Starts xboard in the background with the settings every match shares
# (headless, no popups, flags called, claims tested, the debug log) and the
# caller's own arguments after them. timeout leads a process group of its own:
# xvfb-run, Xvfb, xboard and the engines. XB_XVFB is the X server prefix
# ("xvfb-run -a" by default; empty when DISPLAY already names a private
# server). A private HOME: xboard reads and writes ~/.xboardrc.
xb_start() {  # limit-seconds output-file debug-log xboard-args...
  local limit="$1" output="$2" debug="$3"
  shift 3
  # shellcheck disable=SC2086  # XB_XVFB is a command and its words
  HOME="$XB_OUT/home" timeout --kill-after=10 "$limit" \
    ${XB_XVFB-xvfb-run -a} xboard -noGUI \
      -autoCallFlag true -xexit -matchPause 0 \
      -testClaims true -checkMates true \
      -popupMoveErrors false -saveSettingsOnExit false -soundProgram "" \
      -pgnExtendedInfo true \
      -debug -nameOfDebugFile "$debug" \
      "$@" > "$output" 2>&1 &
  XB_PID=$!
}

# Engine processes that ended badly: any status but 0. When xboard itself
# asked for the end (a termination signal, passed on by the wrapper), only a
# crash signal counts: illegal instruction, trap, abort, bus error, arithmetic
# fault, segmentation fault, bad system call.
xb_bad_engine_ends() {
  local f pid status
  for f in "$XB_OUT"/events/*.status; do
    [ -e "$f" ] || continue
    status=$(cat "$f")
    [ "$status" = 0 ] && continue
    if [ -e "${f%.status}.signal" ]; then
      case "$status" in 132|133|134|135|136|139|159) ;; *) continue ;; esac
    fi
    pid=$(cat "${f%.status}.pid" 2>/dev/null)
    echo "engine process ${pid:-?} ended with status $status"
  done
}

# xboard can hang on a termination signal, so the group gets KILL when TERM
# has not ended it within a few seconds.
xb_group_alive() { kill -0 -- "-$XB_PID" 2>/dev/null; }
xb_stop_group() {
  kill -TERM -- "-$XB_PID" 2>/dev/null
  for _ in 1 2 3 4 5; do
    xb_group_alive || return 0
    sleep 1
  done
  kill -KILL -- "-$XB_PID" 2>/dev/null
  sleep 1
}

# Waits for xboard to end, stopping the match when an engine crashes. Sets
# XB_STATUS (xboard's, or timeout's 124/137 past the limit), XB_CRASHED and
# XB_STALLED (one line per engine process), and XB_NOTE when xboard or Xvfb
# had to be stopped after the match.
xb_watch() {
  local f pid
  XB_CRASHED="" XB_STALLED="" XB_NOTE=""
  while kill -0 "$XB_PID" 2>/dev/null; do
    XB_CRASHED=$(xb_bad_engine_ends)
    if [ -n "$XB_CRASHED" ]; then
      xb_stop_group
      break
    fi
    sleep 1
  done
  wait "$XB_PID"
  XB_STATUS=$?
  # xboard or Xvfb lingering after the match is the interface's own shutdown
  # (xboard sometimes hangs on exit), not an engine fault: give them a few
  # seconds, then stop them and say so. Engines that linger are caught below.
  if [ -z "$XB_CRASHED" ]; then
    for _ in 1 2 3 4 5; do
      xb_group_alive || break
      sleep 1
    done
    if xb_group_alive; then
      XB_NOTE="$(pgrep -l -g "$XB_PID" 2>/dev/null | awk '{print $2}' | sort -u | tr '\n' ' ')still running after the match; stopped"
      xb_stop_group
    fi
  fi
  # Engines still running after xboard has gone did not obey quit: stop them
  # (only the processes the wrappers started) and count it.
  sleep 1
  for f in "$XB_OUT"/events/*.pid; do
    [ -e "$f" ] || continue
    pid=$(cat "$f")
    if [ ! -e "${f%.pid}.status" ] && kill -0 "$pid" 2>/dev/null; then
      sleep 4
      if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        XB_STALLED+="engine process $pid still running after xboard ended"$'\n'
      fi
    fi
  done
  [ -n "$XB_CRASHED" ] || XB_CRASHED=$(xb_bad_engine_ends)
}

# One line per game of a PGN file: result, the last comment of the move text
# (xboard's end reason), round, White, Black, separated by XB_SEP (the ASCII
# unit separator: unlike a tab, it is no white space to read, so an empty
# field stays a field).
xb_pgn_games() {  # file
  awk '
    function tag(line) { sub(/^\[[A-Za-z]+ "/, "", line); sub(/"\][ \t\r]*$/, "", line); return line }
    function flush() {
      if (!started) return
      reason = ""
      text = moves
      while (match(text, /\{[^}]*\}/)) { reason = substr(text, RSTART + 1, RLENGTH - 2); text = substr(text, RSTART + RLENGTH) }
      printf "%s\037%s\037%s\037%s\037%s\n", result, reason, round, white, black
      moves = ""; result = "*"; started = 0
    }
    /^\[Event / { flush(); started = 1; result = "*"; round = "?"; white = "?"; black = "?"; next }
    /^\[Result / { result = tag($0); next }
    /^\[Round / { round = tag($0); next }
    /^\[White / { white = tag($0); next }
    /^\[Black / { black = tag($0); next }
    /^\[/ { next }
    { moves = moves " " $0 }
    END { flush() }
  ' "$1"
}

# Whether an end reason marks an abnormal end.
xb_abnormal_reason() {  # reason
  echo "$1" | grep -qiE "$XB_ABNORMAL_REASONS"
}
