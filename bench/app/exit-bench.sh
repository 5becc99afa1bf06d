#!/bin/bash
# How soon Tarnwick ends after its window closes: bench_exit on Xvfb, with
# DBUS_SESSION_BUS_ADDRESS unset and with a session bus and GNOME Keyring
# (tests/credentials/with-keyring.sh), idle and with both cores busy, with a
# one-line and a 10 MB edit buffer, with a password moving to the keyring,
# and after a query of a million rows has filled the result window (its
# table made by ../shared/bench/make-bench-db.sh in /tmp when missing).
#
#   bench/app/exit-bench.sh [BUILD_DIR] [RUNS]
#
# Prints one line a case with the figures beside the goal (300 ms from the
# window going to the process's end). Exit status 0 when every case met it.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$top/build}")
runs=${2:-5}
bench=$build/bench/app/bench_exit
program=$build/src/app/tarnwick
[ -x "$bench" ] && [ -x "$program" ] || { echo "exit-bench.sh: build bench_exit first" >&2; exit 2; }

export TARNWICK_EXIT_BENCH_DISPLAY
status=0
# $1: label, $2: harness mode (none | keyring), rest: bench_exit options.
run_case() {
    local label=$1 mode=$2
    shift 2
    if [ "$mode" = keyring ]; then
        # with-keyring.sh hides the display; the bench takes it back.
        "$top/tests/credentials/with-keyring.sh" env DISPLAY="$TARNWICK_EXIT_BENCH_DISPLAY" \
            "$bench" "$program" --runs "$runs" --label "$label" "$@" || status=1
    else
        env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$TARNWICK_EXIT_BENCH_DISPLAY" \
            "$bench" "$program" --runs "$runs" --label "$label" "$@" || status=1
    fi
}

# A display of our own, at a free number.
for ((n = 90; n < 200; ++n)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
for ((i = 0; i < 100; ++i)); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
done
TARNWICK_EXIT_BENCH_DISPLAY=:$n

echo "window gone -> process ended, goal <= 300 ms ($runs runs a case)"
run_case "no bus, idle" none
run_case "no bus, 2 busy cores" none --load 2
run_case "no bus, 10 MB buffer, 2 busy cores" none --load 2 --buffer-mb 10
run_case "bus+keyring, idle" keyring
run_case "bus+keyring, 2 busy cores" keyring --load 2
run_case "bus+keyring, password to keyring, 2 busy" keyring --load 2 --password
db=/tmp/tarnwick-exit-bench-1m.db
[ -s "$db" ] || sh "$top/../shared/bench/make-bench-db.sh" "$db" >/dev/null
run_case "no bus, after a 1M-row query, 2 busy" none --load 2 --query "$db"
run_case "bus+keyring, after a 1M-row query, 2 busy" keyring --load 2 --query "$db"
exit "$status"
