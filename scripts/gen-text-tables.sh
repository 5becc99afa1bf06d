#!/usr/bin/env bash
# Regenerates the program's own character-set tables (src/text/tables/
# *Data.cpp) from this system's glibc iconv, and formats them. Run it on
# Linux only when the tables are meant to change; commit the result. The
# text tests compare the committed tables with glibc's at run time.
# Usage: scripts/gen-text-tables.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/src/text/tables
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"${CXX:-g++}" -std=c++20 -O1 -Wall -Wextra -Werror -o "$scratch/generate" \
    "$dir/GenerateTextTables.cpp"
"$scratch/generate" "$dir"
clang-format -i "$dir/Cp932Data.cpp" "$dir/EucJpData.cpp" "$dir/SingleByteData.cpp"
wc -c "$dir/Cp932Data.cpp" "$dir/EucJpData.cpp" "$dir/SingleByteData.cpp"
