#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds the program and
# writes tarnwick_<version>_<arch>.deb into the current directory (or DIR).
# Install it with: sudo apt install ./tarnwick_*.deb
# Usage: scripts/package.sh [DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-.}" && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
cmake --build "$top/build" --target tarnwick tarnwick-convert man_pages package_changelog -j "$(nproc)"
# dpkg-shlibdeps and strip come with dpkg-dev and binutils (build-essential).
cpack --config "$top/build/CPackConfig.cmake" -B "$out/_cpack" >/dev/null
mv "$out"/_cpack/tarnwick_*.deb "$out/"
rm -rf "$out/_cpack"
ls "$out"/tarnwick_*.deb
