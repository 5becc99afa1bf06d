#!/usr/bin/env bash
# Installs what is missing, builds and starts Tarnwick. Arguments are passed
# on to the program (for example the path of an SQL*Plus edit buffer).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" plain
exec "$top/build/src/app/tarnwick" "$@"
