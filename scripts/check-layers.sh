#!/usr/bin/env bash
# Checks that every #include "..." in src/ resolves to a header of the
# including file's own folder or of a folder below it in the layer order, so
# the tree reads bottom-up and no include runs back up. Exits 1 and names
# each include that points up (or is ambiguous, or resolves nowhere).
# Usage: scripts/check-layers.sh [SOURCE-ROOT]
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# Bottom first. A folder may include its own headers and those of every
# folder listed before it.
layers=(
    src/text
    src/widgets
    src/convert/sql
    src/convert
    src/convert/cli
    src/oracle/interface
    src/oracle/sqlite
    src/oracle/oci
    src/oracle
    src/oracle/ui
    src/dictionary/layout
    src/dictionary/ui
    src/app/core
    src/app/credentials
    src/app
)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# Header name -> the folders that hold a file of that name.
declare -A holders
while IFS= read -r -d '' f; do
    name=${f##*/}
    holders[$name]+="${f%/*} "
done < <(find src -type f \( -name '*.h' -o -name '*.hpp' \) -print0)

fail=0
while IFS= read -r -d '' f; do
    dir=${f%/*}
    if [ -z "${rank[$dir]+x}" ]; then
        echo "$f: folder $dir is not in the layer list of $0" >&2
        fail=1
        continue
    fi
    while IFS= read -r inc; do
        [ -e "$dir/$inc" ] && continue
        folders=(${holders[${inc##*/}]:-})
        if [ ${#folders[@]} -eq 0 ]; then
            echo "$f: #include \"$inc\" names no header under src/" >&2
            fail=1
        elif [ ${#folders[@]} -gt 1 ]; then
            echo "$f: #include \"$inc\" is ambiguous: ${folders[*]}" >&2
            fail=1
        else
            to=${folders[0]}
            if [ -z "${rank[$to]+x}" ] || [ "${rank[$to]}" -gt "${rank[$dir]}" ]; then
                echo "$f: #include \"$inc\" points up, to $to" >&2
                fail=1
            fi
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

[ $fail -eq 0 ] && echo "includes: every one points to its own folder or one below"
exit $fail
