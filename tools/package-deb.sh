#!/usr/bin/env bash
# Builds the Debian package dist/tolvane_<version>_<arch>.deb: the engine in
# /usr/games, Tolvane.ini and the books in /usr/share/games/tolvane (where the
# engine looks for what its working directory lacks), the xboard plugin file
# and logo, the manual page and the copyright file. Installs what is missing
# first (tools/install-deps.sh --package).
#   tools/package-deb.sh          prints the path of the package it built
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
tools/install-deps.sh --package >&2

version="$(sed -n 's/.*szEngineName = "Tolvane \([0-9][0-9A-Za-z.+~]*\)-64".*/\1/p' src/platform/config.cpp)"
[ -n "$version" ] || { echo "package-deb: no version in src/platform/config.cpp" >&2; exit 1; }
arch="$(dpkg --print-architecture)"
build="$root/build-deb"
stage="$build/stage"
datadir=/usr/share/games/tolvane

# Debian's hardening flags, as a package build would use them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
  -DTOLVANE_DATA_DIR="$datadir" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvane >/dev/null

rm -rf "$stage"
mkdir -p "$stage/DEBIAN" "$stage/usr/games" "$stage$datadir" \
  "$stage/usr/share/games/plugins/xboard" "$stage/usr/share/games/plugins/logos" \
  "$stage/usr/share/man/man6" "$stage/usr/share/doc/tolvane"
install -m 0755 "$build/tolvane" "$stage/usr/games/tolvane"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/usr/games/tolvane"
for f in Tolvane.ini random1.bin random2.bin tourbook.bin mainbook.bin; do
  install -m 0644 "runtime/$f" "$stage$datadir/$f"
done
# The 3- and 4-piece Syzygy tables and their source note; Tolvane.ini's
# syzygypath=syzygy finds them in the data folder.
install -d "$stage$datadir/syzygy"
install -m 0644 runtime/syzygy/* "$stage$datadir/syzygy/"
install -m 0644 tools/debian/tolvane.eng "$stage/usr/share/games/plugins/xboard/tolvane.eng"
tools/make-logo.sh "$stage/usr/share/games/plugins/logos/tolvane.png"
chmod 0644 "$stage/usr/share/games/plugins/logos/tolvane.png"
gzip -9n <tools/debian/tolvane.6 >"$stage/usr/share/man/man6/tolvane.6.gz"
gzip -9n <tools/debian/changelog >"$stage/usr/share/doc/tolvane/changelog.gz"
install -m 0644 tools/debian/copyright "$stage/usr/share/doc/tolvane/copyright"
install -m 0644 tools/books/OPENINGS-SOURCE.md "$stage/usr/share/doc/tolvane/OPENINGS-SOURCE.md"
chmod 0644 "$stage"/usr/share/man/man6/*.gz "$stage"/usr/share/doc/tolvane/*.gz
find "$stage" -type d -exec chmod 0755 {} +

# Shared-library dependencies as dpkg-shlibdeps finds them (the Gaviota and
# Syzygy libraries' runtime packages among them); it wants a debian/control to read.
shlibs="$build/shlibs"
rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
printf 'Source: tolvane\n\nPackage: tolvane\nArchitecture: any\n' >"$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/games/tolvane" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
case "$depends" in
  *libgaviotatb*) ;;
  *) echo "package-deb: dpkg-shlibdeps found no Gaviota library dependency: '$depends'" >&2; exit 1 ;;
esac
case "$depends" in
  *libfathom*) ;;
  *) echo "package-deb: dpkg-shlibdeps found no Syzygy library dependency: '$depends'" >&2; exit 1 ;;
esac

size="$(du -k -s --apparent-size "$stage/usr" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  tools/debian/control.in >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p dist
deb="dist/tolvane_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
