#!/usr/bin/env bash
# Configures and builds Tarnwick.
# Usage: scripts/build.sh [plain|asan|tsan] [TARGET...]
# Build trees: build/ (plain), build-asan/, build-tsan/. Without targets
# everything is built (tests and benchmarks too). Says nothing when nothing
# was to be done.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-plain}
[ $# -gt 0 ] && shift
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
case "$flavour" in
    plain) dir=build; options=(-DTARNWICK_WERROR=ON) ;;
    asan) dir=build-asan; options=(-DTARNWICK_SANITIZE=address,undefined -DTARNWICK_BUILD_BENCH=OFF) ;;
    tsan) dir=build-tsan; options=(-DTARNWICK_SANITIZE=thread -DTARNWICK_BUILD_BENCH=OFF) ;;
    *) echo "usage: $0 [plain|asan|tsan] [TARGET...]" >&2; exit 2 ;;
esac
# ccache, where installed, keeps rebuilds of unchanged sources cheap.
if command -v ccache >/dev/null 2>&1; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$top/$dir" -G Ninja "${options[@]}" >/dev/null
# ninja's "no work to do" is no news on every start.
cmake --build "$top/$dir" "${targets[@]}" -j "$(nproc)" |
    { grep -v '^ninja: no work to do\.$' || true; }
