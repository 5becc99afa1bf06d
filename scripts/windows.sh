#!/usr/bin/env bash
# The Windows build, made here: installs what is missing, builds (once, then
# cached) Qt, GMP, SQLite and QtKeychain for Windows from Debian's source
# packages, cross-builds Tarnwick with Debian's mingw-w64, runs its tests
# under Wine and packs the installer and the portable zip.
# Usage: scripts/windows.sh [all|build|test|package|window-test]
#   all (default): build, test, package, window-test
# Outputs in the current directory: tarnwick-setup-<version>.exe and
# tarnwick-<version>-win64.zip. Build tree: build-win/. Cache (outside the
# work tree): TARNWICK_WIN_CACHE, default ~/.cache/tarnwick/win64.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(pwd)
step=${1:-all}
export TARNWICK_WIN_CACHE=${TARNWICK_WIN_CACHE:-$HOME/.cache/tarnwick/win64}
export TARNWICK_WIN_SYSROOT=$TARNWICK_WIN_CACHE/sysroot
export WINEPREFIX=${WINEPREFIX:-$TARNWICK_WIN_CACHE/wine}
export WINEDEBUG=-all
build=$top/build-win

"$top/scripts/setup.sh" \
    g++-mingw-w64-x86-64-posix wine wine64 nsis zip m4 tcl dpkg-dev googletest xdotool

"$top/scripts/windows/toolchain.sh" all

configure_and_build() {
    # -O2 as on Linux: GCC 12's -O3 inlining of std::string makes false
    # -Wrestrict reports (GCC bug 105329), which -Werror would stop on.
    local options=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
                   "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DTARNWICK_WERROR=ON)
    command -v ccache >/dev/null 2>&1 && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$top" -B "$build" -G Ninja "${options[@]}" >/dev/null
    cmake --build "$build" -j "$(nproc)" | { grep -v '^ninja: no work to do\.$' || true; }
}

# Suites that do not pass under Wine yet are listed, each with why, in
# scripts/windows/not-yet-under-wine.txt: they are named on every run and
# left out of it, so that the rest stays a check.
run_tests() {
    "$top/scripts/windows/wine-prefix.sh"
    # Qt's own texts in Japanese where the tests' Qt looks for them, the
    # same file the packages ship (Debian's qt6-translations-l10n).
    mkdir -p "$TARNWICK_WIN_SYSROOT/qt6/translations"
    cp -u /usr/share/qt6/translations/qtbase_ja.qm "$TARNWICK_WIN_SYSROOT/qt6/translations/"
    local list=$top/scripts/windows/not-yet-under-wine.txt exclude=()
    local names
    names=$(sed -n 's/^\([A-Za-z0-9_]\+\)[[:space:]].*/\1/p' "$list" | paste -sd'|')
    if [[ -n $names ]]; then
        echo "Not run under Wine yet (scripts/windows/not-yet-under-wine.txt):"
        grep -v '^#' "$list" | sed 's/^/  /'
        exclude=(-E "^($names)\$")
    fi
    ctest --test-dir "$build" --output-on-failure -j 2 --timeout 600 "${exclude[@]}"
}

make_packages() {
    "$top/scripts/windows/pack.sh" "$build" "$out"
}

case $step in
    build) configure_and_build ;;
    test) configure_and_build; run_tests ;;
    package) configure_and_build; make_packages ;;
    window-test) "$top/scripts/windows/window-test.sh" "$out" ;;
    all) configure_and_build; run_tests; make_packages; "$top/scripts/windows/window-test.sh" "$out" ;;
    *) echo "usage: $0 [all|build|test|package|window-test]" >&2; exit 2 ;;
esac
