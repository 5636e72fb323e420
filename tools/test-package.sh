#!/usr/bin/env bash
# Builds the Debian package and checks it without touching the machine's own
# system: its file list and control fields, lintian (no errors), and the
# installed program unpacked into a scratch root (dpkg -x) and started from an
# empty folder elsewhere: it reads the installed Tolvane.ini, plays its first
# move from the book at once, applies the tablebase settings, and logs to the
# user's state folder when started in a read-only folder. Called by
# tools/run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

fail=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports and counts a failure
  local what="$1"
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

deb="$(tools/package-deb.sh)"
echo "package: $deb"
tmp="$(mktemp -d /tmp/tolvane-package-XXXXXX)"
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 0755 "$tmp"  # the unprivileged run below must reach the scratch root

# ---- Contents and control fields ----
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; /\/$/d' | sort >"$tmp/files"
sort >"$tmp/expected" <<'LIST'
/usr/games/tolvane
/usr/share/doc/tolvane/OPENINGS-SOURCE.md
/usr/share/doc/tolvane/changelog.gz
/usr/share/doc/tolvane/copyright
/usr/share/games/plugins/logos/tolvane.png
/usr/share/games/plugins/xboard/tolvane.eng
/usr/share/games/tolvane/Tolvane.ini
/usr/share/games/tolvane/mainbook.bin
/usr/share/games/tolvane/random1.bin
/usr/share/games/tolvane/random2.bin
/usr/share/games/tolvane/tourbook.bin
/usr/share/man/man6/tolvane.6.gz
LIST
# The Syzygy tables are the repository's runtime/syzygy, file for file.
ls runtime/syzygy | sed 's|^|/usr/share/games/tolvane/syzygy/|' >>"$tmp/expected"
sort -o "$tmp/expected" "$tmp/expected"
check "file list" diff -u "$tmp/expected" "$tmp/files"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package: tolvane" test "$(field Package)" = tolvane
check "Architecture: $(dpkg --print-architecture)" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Section: games" test "$(field Section)" = games
check "Depends on libgaviotatb1" grep -Eq '(^|, )libgaviotatb1( \(|,|$)' <<<"$(field Depends)"
check "Depends on libfathom1" grep -Eq '(^|, )libfathom1( \(|,|$)' <<<"$(field Depends)"
check "Depends on libc6" grep -Eq '(^|, )libc6 \(>= ' <<<"$(field Depends)"
check "Recommends: gaviotatb" test "$(field Recommends)" = gaviotatb
check "copyright: Tolvane under GPL-3+, the opening lines under CC0" \
  grep -qzP 'Files: \*\nCopyright: [^\n]*\nLicense: GPL-3\+\n(.|\n)*License: CC0-1.0\n' \
  <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tolvane/copyright)

# ---- lintian: errors fail, anything else is shown ----
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$tmp/lintian" || true
check "lintian reports no errors" test "$(grep -c '^E:' "$tmp/lintian" || true)" = 0

# ---- The unpacked package, started from an empty folder ----
root="$tmp/root"
dpkg -x "$deb" "$root"
engine="$root/usr/games/tolvane"
data="$root/usr/share/games/tolvane"
check "plugin file names the command and the variant" \
  test "$(cat "$root/usr/share/games/plugins/xboard/tolvane.eng")" = "$(printf 'plugin spec 0.0\ntolvane\nchess')"
check "logo is a 100x50 PNG" test "$(identify -format '%m %wx%h' "$root/usr/share/games/plugins/logos/tolvane.png")" = "PNG 100x50"
check "bench node count unchanged in the packaged build" \
  grep -q "^Total nodes: 1860059$" <<<"$(cd "$tmp" && "$engine" bench 2>&1)"

# Runs the installed engine in folder $1 on the protocol lines that follow, a
# pause after each, with the scratch root as its data folder.
play() {
  local dir="$1"
  shift
  (for line in "$@"; do echo "$line"; sleep 0.3; done; sleep 1.5; echo quit) |
    (cd "$dir" && TOLVANE_DATA_DIR="$data" XDG_STATE_HOME="$tmp/state" timeout 30 "$engine")
}

mkdir "$tmp/empty"
out="$(play "$tmp/empty" xboard new computer "st 60" go)"
check "installed Tolvane.ini found" bash -c '! grep -q "initialization file not found" <<<"$1"' _ "$out"
check "first move at once, from the book" grep -q '^tellics kibitz book move:move [a-h][1-8][a-h][1-8]$' <<<"$out"
check "nothing written into the empty folder" test -z "$(ls -A "$tmp/empty")"

# The installed Tolvane.ini's syzygypath=syzygy finds the data folder's tables:
# a won KQvKR root gets the tables' score and their hits.
out="$( (echo uci; echo "position fen 8/8/8/8/8/2k5/8/KQ2r3 w - - 0 1"; echo "go depth 4"; sleep 2; echo quit) |
  (cd "$tmp/empty" && TOLVANE_DATA_DIR="$data" XDG_STATE_HOME="$tmp/state" timeout 30 "$engine"))"
check "installed Syzygy tables: KQvKR won with tbhits" grep -q '^info depth 4 .*score cp 14999 .*tbhits' <<<"$out"

# The same with logging on (a later line wins): the log shows the installed
# configuration and the tablebase self-test on Debian's gaviotatb files. The
# folder holds no Tolvane.ini, so it is not the engine's own: the log goes to
# the state folder and nothing is written into the folder.
echo "logfile=1" >>"$data/Tolvane.ini"
mkdir "$tmp/logged"
play "$tmp/logged" xboard new >/dev/null
check "log of an interface's folder in \$XDG_STATE_HOME/tolvane/logs" test -z "$(ls -A "$tmp/logged")"
log="$(cat "$tmp"/state/tolvane/logs/Tolvane-*.log 2>/dev/null || true)"
rm -rf "$tmp/state"
check "log starts with the installed configuration" \
  grep -q '^log=1, kibitz=0, resign=0, hashsize=128, egtbcomp=4, egtbfolder=/usr/share/gaviotatb/gtb4$' <<<"$(head -1 <<<"$log")"
check "log names the installed Tolvane.ini" grep -qF "configuration: $data/Tolvane.ini, installed data folder: $data" <<<"$log"
if [ -r /usr/share/gaviotatb/gtb4/kpk.gtb.cp4 ]; then
  check "tablebase settings apply (3-piece sample answered)" \
    grep -q '^Gaviota Tablebases found, sample position shows ' <<<"$(sed -n '/3-man test/{n;p}' <<<"$log")"
else
  echo "note: gaviotatb is not installed, the tablebase sample is not checked"
fi

# A read-only working directory: the log goes to the state folder. Root
# writes anywhere, so as root the engine runs as nobody.
mkdir "$tmp/readonly" "$tmp/state"
printf 'logfile=1\nhashsize=1\n' >"$tmp/readonly/Tolvane.ini"
chmod 0555 "$tmp/readonly"
chmod 0777 "$tmp/state"
run_as=()
[ "$(id -u)" -eq 0 ] && run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
out="$( (echo new; sleep 0.5; echo quit) |
  (cd "$tmp/readonly" && XDG_STATE_HOME="$tmp/state" TOLVANE_DATA_DIR="$data" timeout 30 "${run_as[@]}" "$engine"))"
check "read-only folder: dialogue as usual" grep -q '^# Tolvane 0.85n-64 - (12/12/12) #$' <<<"$out"
check "read-only folder: no logs/ made there" test ! -e "$tmp/readonly/logs"
statelog="$(cat "$tmp"/state/tolvane/logs/Tolvane-*.log 2>/dev/null || true)"
check "read-only folder: log in \$XDG_STATE_HOME/tolvane/logs, saying so" \
  grep -q "^log file: $tmp/state/tolvane/logs/Tolvane-[0-9]*\.log (logs/ in the working directory cannot be written)$" <<<"$statelog"
check "read-only folder: the dialogue is logged" grep -q '^> Received new$' <<<"$statelog"

[ "$fail" -eq 0 ] && echo "package tests passed" || echo "package tests FAILED"
exit "$fail"
