#!/usr/bin/env bash
# Packs a built Windows tree: a folder with the programs, the Qt and
# compiler-runtime DLLs they load, Qt's Windows plugins and Japanese texts,
# the demo working folder, then the portable zip and the NSIS installer.
# Usage: scripts/windows/pack.sh BUILD-DIR OUT-DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
sysroot=${TARNWICK_WIN_SYSROOT:?}
qt=$sysroot/qt6
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "no version in $build/CMakeCache.txt" >&2; exit 1; }
name=tarnwick-$version-win64
stage=$build/stage/$name
rm -rf "$build/stage" && mkdir -p "$stage"

strip_to() { x86_64-w64-mingw32-strip -o "$2/$(basename "$1")" "$1"; }

for exe in "$build/src/app/tarnwick.exe" "$build/src/convert/tarnwick-convert.exe" \
           "$build/src/oracle/sqlite/tarnwick-demo-db.exe"; do
    strip_to "$exe" "$stage"
done
for dll in Qt6Core Qt6Gui Qt6Widgets; do
    cp "$qt/bin/$dll.dll" "$stage/"
done
mkdir -p "$stage/plugins/platforms" "$stage/plugins/styles" "$stage/plugins/imageformats"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
cp "$qt"/plugins/styles/*.dll "$stage/plugins/styles/" 2>/dev/null || true
cp "$qt"/plugins/imageformats/qico.dll "$stage/plugins/imageformats/" 2>/dev/null || true
# The compiler's runtime, which Qt's DLLs load (the programs link it in).
gccdir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in "$gccdir/libstdc++-6.dll" "$gccdir/libgcc_s_seh-1.dll" \
           /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
    cp "$dll" "$stage/"
done
# Qt's own texts in Japanese (dialog buttons and the like), from Debian's
# qt6-translations-l10n, the same Qt version.
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_ja.qm "$stage/translations/"
# Qt finds its plugins and texts beside the program.
printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n' >"$stage/qt.conf"

# The demo working folder the Start menu's entry opens, as scripts/demo.sh
# makes it on Linux (the database written by the Windows demo writer).
demo_tool=$build/stage/demo-db
printf '#!/bin/sh\nexec wine "%s" "$(winepath -w "$1")"\n' "$stage/tarnwick-demo-db.exe" >"$demo_tool"
chmod +x "$demo_tool"
TARNWICK_DEMO_DB_TOOL=$demo_tool "$top/scripts/demo.sh" "$stage/demo" >/dev/null
cp "$top/data/icons/tarnwick.ico" "$stage/tarnwick.ico"
cp "$top/README.md" "$stage/README.md"
[[ -f $top/LICENSE ]] && cp "$top/LICENSE" "$stage/LICENSE.txt"

(cd "$build/stage" && rm -f "$out/$name.zip" && zip -qr -X "$out/$name.zip" "$name")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" \
    -DOUTFILE="$out/tarnwick-setup-$version.exe" "$top/scripts/windows/installer.nsi"
echo "$out/$name.zip"
echo "$out/tarnwick-setup-$version.exe"
