#!/usr/bin/env bash
# Checks that every #include "..." in src/ resolves to a header of the
# including file's own folder or of a folder it builds on (directly or
# through others), so the tree reads bottom-up and no include runs back up
# or sideways between neighbours. Exits 1 and names each include that does
# (or is ambiguous, or resolves nowhere).
# Usage: scripts/check-layers.sh [SOURCE-ROOT]
#        scripts/check-layers.sh --self-test
#   --self-test: runs the check on a copy of the tree as it is (must pass)
#   and on copies with one planted include each that points back up or
#   sideways (each must fail, naming it).
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

# Each folder, then the folders it builds on directly (neighbours on one
# floor do not build on each other).
layers='
src/platform:
src/text/tables:
src/text:                     src/platform src/text/tables
src/widgets:                  src/text
src/convert/sql:              src/text
src/convert:                  src/text
src/convert/cli:              src/convert src/convert/sql
src/oracle/interface:         src/text
src/oracle/sqlite/values:     src/oracle/interface
src/oracle/sqlite/rewrite:    src/oracle/sqlite/values src/convert/sql
src/oracle/sqlite/functions:  src/oracle/sqlite/values src/oracle/interface
src/oracle/sqlite/history:    src/oracle/sqlite/values
src/oracle/sqlite/schema:     src/oracle/sqlite/functions src/oracle/sqlite/rewrite src/oracle/sqlite/history
src/oracle/sqlite:            src/oracle/sqlite/schema
src/oracle/sqlite/demo:
src/oracle/oci:               src/oracle/interface
src/oracle:                   src/oracle/sqlite src/oracle/oci
src/oracle/fetch:             src/oracle/interface src/widgets
src/oracle/notices:           src/oracle/interface src/widgets
src/oracle/ui:                src/oracle/fetch src/oracle/notices src/convert/sql
src/dictionary/layout:        src/oracle/interface
src/dictionary/ui:            src/dictionary/layout src/oracle/notices src/widgets src/convert/sql
src/app/core:                 src/dictionary/ui src/oracle/ui src/oracle src/convert/cli
src/app/credentials:          src/app/core
src/app:                      src/app/credentials
'

# Planted includes for --self-test: a file, and a header of a folder that
# file's folder does not build on.
plants='
src/oracle/sqlite/values/DateMath.cpp           FunctionSupport.h
src/oracle/sqlite/values/Decimal.h              StatementText.h
src/oracle/sqlite/rewrite/StatementText.cpp     OracleFunctions.h
src/oracle/sqlite/functions/TextFunctions.cpp   StatementText.h
src/oracle/sqlite/functions/FunctionSupport.cpp SqlArea.h
src/oracle/sqlite/history/SqlArea.cpp           Dictionary.h
src/oracle/sqlite/schema/Sequences.cpp          SqliteConnection.h
src/oracle/fetch/FetchWorker.cpp                ResultGrid.h
src/dictionary/ui/DictionaryContext.h           StatementCommands.h
src/widgets/UserDialogs.h                       Conversion.h
src/convert/CodeGenerator.cpp                   Database.h
'

if [ "${1:-}" = --self-test ]; then
    top=$(cd "$(dirname "$0")/.." && pwd)
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp -r "$top/src" "$scratch/src"
    if ! bash "$self" "$scratch" >/dev/null 2>"$scratch/out"; then
        cat "$scratch/out" >&2
        echo "self-test: the tree as it is fails the check" >&2
        exit 1
    fi
    bad=0
    while read -r file inc; do
        [ -n "$file" ] || continue
        if [ ! -e "$scratch/$file" ]; then
            echo "self-test: $file is gone; update the plants of $0" >&2
            bad=1
            continue
        fi
        printf '#include "%s"\n' "$inc" >>"$scratch/$file"
        if bash "$self" "$scratch" >/dev/null 2>"$scratch/out"; then
            echo "self-test: #include \"$inc\" planted in $file passed the check" >&2
            bad=1
        elif ! grep -qF "$file: #include \"$inc\"" "$scratch/out"; then
            echo "self-test: #include \"$inc\" planted in $file failed, but not for that include:" >&2
            cat "$scratch/out" >&2
            bad=1
        fi
        cp "$top/$file" "$scratch/$file"
    done <<<"$plants"
    [ $bad -eq 0 ] && echo "self-test: the tree passes; every planted include fails"
    exit $bad
fi

top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

declare -A deps
while read -r folder rest; do
    [ -n "$folder" ] || continue
    deps[${folder%:}]=$rest
done <<<"$layers"

# The folders `dir` may include from: itself and all it builds on.
declare -A allowed
reach() {
    local dir=$1 seen=" $1 " todo=(${deps[$1]}) next
    while [ ${#todo[@]} -gt 0 ]; do
        next=${todo[0]}
        todo=("${todo[@]:1}")
        case $seen in *" $next "*) continue ;; esac
        seen+="$next "
        todo+=(${deps[$next]:-})
    done
    allowed[$dir]=$seen
}
for dir in "${!deps[@]}"; do reach "$dir"; done

# Header name -> the folders that hold a file of that name.
declare -A holders
while IFS= read -r -d '' f; do
    name=${f##*/}
    holders[$name]+="${f%/*} "
done < <(find src -type f \( -name '*.h' -o -name '*.hpp' \) -print0)

fail=0
declare -A unlisted
while IFS= read -r -d '' f; do
    dir=${f%/*}
    if [ -z "${deps[$dir]+x}" ] && [ -z "${unlisted[$dir]+x}" ]; then
        echo "$f: folder $dir is not in the layer list of $0" >&2
        unlisted[$dir]=1
        fail=1
    fi
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# Every quoted include of the tree, as FILE:LINE-TEXT, in one pass.
while IFS= read -r hit; do
    f=${hit%%:*}
    dir=${f%/*}
    [ -z "${deps[$dir]+x}" ] && continue
    inc=${hit#*:}
    inc=${inc#*\"}
    inc=${inc%%\"*}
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
        case ${allowed[$dir]} in
            *" $to "*) ;;
            *)
                echo "$f: #include \"$inc\" points to $to, which $dir does not build on" >&2
                fail=1
                ;;
        esac
    fi
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
    xargs -0 grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)

[ $fail -eq 0 ] && echo "includes: every one points to its own folder or one it builds on"
exit $fail
