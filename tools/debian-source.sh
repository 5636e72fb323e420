#!/usr/bin/env bash
# Fetches the Debian source package of a library the Windows build compiles
# itself (Debian ships no Windows binary of it): the Gaviota probing library
# (gaviotatb) and the Syzygy probing library (fathom), with apt-get source.
# apt-get gets a deb-src list of its own, written from the machine's Debian
# mirror, and its own lists and cache folders, so the machine's sources and
# package lists stay as they are.
#
#   tools/debian-source.sh PACKAGE [FOLDER]     (default build-deps/PACKAGE)
#
# PACKAGE is gaviotatb or fathom. Prints the folder of the unpacked source
# tree; fetches nothing when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
package="${1:?usage: debian-source.sh gaviotatb|fathom [FOLDER]}"
case "$package" in
  gaviotatb) marker=gtb-probe.c ;;
  fathom) marker=src/tbprobe.c ;;
  *) echo "debian-source: unknown package $package" >&2; exit 2 ;;
esac
me="debian-source($package)"
dest="${2:-build-deps/$package}"
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

tree=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1)
if [ -n "$tree" ] && [ -f "$tree/$marker" ]; then
  echo "$tree"
  exit 0
fi

# The first Debian archive the machine installs from, with its release name:
# deb822 files (sources.list.d/*.sources) and one-line lists both count.
mirror="" suite=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  read -r mirror suite < <(awk '
    function flush() { if (deb && uri ~ /debian\/?$/ && suite != "" && !done) { print uri, suite; done = 1 } deb = 0; uri = ""; suite = "" }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { suite = $2 }
    END { flush() }' "$f") || true
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    read -r mirror suite < <(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($i ~ /debian\/?$/) { print $i, $(i + 1); exit } }' "$f") || true
    [ -n "$mirror" ] && break
  done
fi
if [ -z "$mirror" ] || [ -z "$suite" ]; then
  echo "$me: no Debian mirror found in /etc/apt/sources.list(.d)" >&2
  exit 1
fi

state="$dest/apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
echo "deb-src $mirror $suite main" > "$state/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
          -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
echo "$me: apt-get source $package from $mirror $suite" >&2
apt-get "${apt_opts[@]}" -qq update >&2
if ! (cd "$dest" && apt-get "${apt_opts[@]}" -qq source "$package" >&2); then
  # Without dpkg-source the tree cannot be unpacked with Debian's patches; the
  # probing code is all in the upstream tarball, which apt has checked against
  # the signed index.
  orig=$(find "$dest" -maxdepth 1 -name "${package}_*.orig.tar.*" | head -1)
  [ -n "$orig" ] || { echo "$me: apt-get source $package failed" >&2; exit 1; }
  echo "$me: unpacking the upstream tarball $(basename "$orig") alone" >&2
  tar -xf "$orig" -C "$dest"
fi
tree=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1)
[ -n "$tree" ] && [ -f "$tree/$marker" ] || { echo "$me: no $marker in the unpacked source" >&2; exit 1; }
echo "$tree"
