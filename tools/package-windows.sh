#!/usr/bin/env bash
# Packs the Windows build into dist/tolvane-win64.zip: tolvane.exe,
# Tolvane.ini, the four book files, the 3- and 4-piece Syzygy tables in
# syzygy\, README-windows.txt and the licences (COPYING.txt for Tolvane,
# LICENSE-gaviota.txt and LICENSE-fathom.txt for the Gaviota and Syzygy
# libraries built into tolvane.exe, OPENINGS-SOURCE.md for the books' opening lines), in one
# folder tolvane-win64/ that a Windows user unzips and loads in WinBoard or Arena.
# Cross-builds tolvane.exe first when build-win/ has none.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-win/tolvane.exe ] || tools/build-windows.sh --engine-only
command -v zip >/dev/null || { echo "package-windows: zip is not installed (tools/install-deps.sh --tests)" >&2; exit 1; }

stage=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-package-XXXXXX")
trap 'rm -rf "$stage"' EXIT
dir="$stage/tolvane-win64"
mkdir -p "$dir" dist
cp build-win/tolvane.exe "$dir/"
# Windows' own line ends for the files a user opens in Notepad.
cp tools/windows/Tolvane.ini "$dir/Tolvane.ini"
sed 's/\r*$/\r/' tools/windows/README-windows.txt > "$dir/README-windows.txt"
sed 's/\r*$/\r/' COPYING > "$dir/COPYING.txt"
sed 's/\r*$/\r/' "$(tools/debian-source.sh gaviotatb)/license.txt" > "$dir/LICENSE-gaviota.txt"
sed 's/\r*$/\r/' "$(tools/debian-source.sh fathom)/LICENSE" > "$dir/LICENSE-fathom.txt"
sed 's/\r*$/\r/' tools/books/OPENINGS-SOURCE.md > "$dir/OPENINGS-SOURCE.md"
for book in mainbook.bin tourbook.bin random1.bin random2.bin; do
  cp "runtime/$book" "$dir/"
done
mkdir -p "$dir/syzygy"
cp runtime/syzygy/*.rtbw runtime/syzygy/*.rtbz "$dir/syzygy/"
sed 's/\r*$/\r/' runtime/syzygy/SOURCE.md > "$dir/syzygy/SOURCE.md"
rm -f dist/tolvane-win64.zip
(cd "$stage" && zip -q -X -r "$OLDPWD/dist/tolvane-win64.zip" tolvane-win64)
echo "package-windows: dist/tolvane-win64.zip"
