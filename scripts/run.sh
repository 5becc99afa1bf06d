#!/usr/bin/env bash
# Installs what is missing, builds and starts Tarnwick. Arguments are passed
# on to the program (for example the path of an SQL*Plus edit buffer).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
Tarnwick is a desktop program and needs a display: start it from a desktop
session (X11 or Wayland), or over ssh with X forwarding (ssh -X). Nothing
was installed or built. Without a display, scripts/test.sh builds and tests
it, scripts/screenshot.sh shows it on a virtual one, and tarnwick-convert
runs the conversions on files.
MSG
    exit 1
fi
"$top/scripts/setup.sh"
# Only the program, the converter and the demo database's writer; the tests
# and benchmarks are built by scripts/test.sh.
"$top/scripts/build.sh" plain tarnwick tarnwick-convert tarnwick-demo-db
# Without arguments Tarnwick starts in the demo working directory, whose
# "Tarnwick.ini" points at a demo SQLite database, on the example statements
# of its "afiedt.buf" (all made when missing, never overwritten), as
# SQL*Plus starts its editor on its buffer. With arguments (an SQL*Plus edit
# buffer) it starts where it was called, so relative paths keep their
# meaning.
if [ $# -eq 0 ]; then
    cd "$("$top/scripts/demo.sh")"
    set -- afiedt.buf
fi
exec "$top/build/src/app/tarnwick" "$@"
