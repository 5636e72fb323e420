#!/usr/bin/env bash
# Installs, from Debian's packages, whatever Tolvane needs to build, run and be tested.
set -euo pipefail
#   --package  also what tools/package-deb.sh needs to build the .deb
#   --tests    also what the tests need (the package's among them)
#   --web      also what tools/build-web.sh needs (Emscripten; Node.js with npm)
packages=(g++ cmake make libgtest-dev zlib1g-dev libgaviotatb-dev gaviotatb libfathom-dev)
case "${1:-}" in
  --package | --tests)
    # dpkg-shlibdeps and dpkg-buildflags, and convert for the logo.
    packages+=(dpkg-dev imagemagick) ;;
esac
if [ "${1:-}" = "--tests" ]; then
  # The end-to-end matches under a real interface (polyglot for UCI) and the
  # fuzzers need these too, the package tests check the .deb with lintian, and
  # stockfish is only the yardstick of the perft timing.
  # xdotool plays the user at xboard's keyboard (the Retract Move test).
  packages+=(xboard xvfb xauth xdotool fairymax polyglot clang libclang-rt-14-dev valgrind stockfish lintian)
  # fathom's command is the reference the Syzygy probes are checked against.
  packages+=(fathom)
  # The Elo fit of the measurement tools and its test.
  packages+=(python3)
  # The Windows build, cross-built and tested under Wine, and its zip package;
  # googletest holds the GoogleTest sources the Windows tests are built from,
  # dpkg-dev unpacks Debian's gaviotatb and fathom sources for the Windows build.
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
             wine wine64 googletest dpkg-dev zip unzip)
fi
if [ "${1:-}" = "--web" ] || [ "${1:-}" = "--tests" ]; then
  # The WebAssembly build and its page; the page's tests drive Chromium.
  # Node.js brings npm, which installs the page's pinned packages.
  packages+=(emscripten nodejs)
  [ "${1:-}" = "--tests" ] && packages+=(chromium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
