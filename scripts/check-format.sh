#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what the root .clang-format
# makes of it. Usage: scripts/check-format.sh [CLANG-FORMAT]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-clang-format}
find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 "$tool" --dry-run --Werror
echo "format: every file as .clang-format makes it"
