#!/bin/bash
# Runs a command against a private, real Secret Service.
#
#   with-keyring.sh [--bus-only | --no-bus | --unset-bus] COMMAND [ARG...]
#
#   (default)   a private session bus (dbus-run-session) on which
#               gnome-keyring-daemon owns org.freedesktop.secrets, its login
#               keyring created and unlocked with a throwaway password
#   --bus-only  the private session bus with nobody on it
#   --no-bus    no session bus at all: DBUS_SESSION_BUS_ADDRESS names a socket
#               that does not exist
#   --unset-bus DBUS_SESSION_BUS_ADDRESS unset, DISPLAY set: where the D-Bus
#               libraries would launch a bus of their own. dbus-launch and
#               dbus-daemon on PATH are stand-ins that only write their
#               arguments to $TARNWICK_KEYRING_ROOT/launched and fail
#
# Every mode runs in a fresh temporary HOME (XDG_* directories under it), with
# no display and no desktop variables, so the developer's keyring and
# QtKeychain's desktop detection stay out of it. The bus reads a configuration
# without service directories: nothing is started by D-Bus activation (no
# second keyring daemon, no password prompter). The command sees
# TARNWICK_KEYRING_HARNESS=keyring|bus-only|no-bus. Whatever its result, the
# daemon is stopped and the temporary HOME removed; the script exits with the
# command's status.
#
# Needs dbus-run-session and dbus-send, gnome-keyring-daemon, and libsecret for
# QtKeychain in the command.
set -eu

self=$(readlink -f "$0")
readonly self
readonly keyring_password='tarnwick-test-keyring'

die() {
    echo "with-keyring.sh: $*" >&2
    exit 2
}

secrets_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'
}

# Second stage, inside dbus-run-session: start the keyring, run the command.
inside_bus() {
    local daemon log status=0
    if [ "$TARNWICK_KEYRING_HARNESS" = keyring ]; then
        log=$TARNWICK_KEYRING_ROOT/gnome-keyring.log
        # --unlock reads the login password from stdin, without a newline.
        printf '%s' "$keyring_password" |
            gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
        daemon=$!
        trap 'kill "$daemon" 2>/dev/null || :; wait "$daemon" 2>/dev/null || :' EXIT
        for ((i = 0; i < 100; ++i)); do
            secrets_on_bus && break
            kill -0 "$daemon" 2>/dev/null || break
            sleep 0.1
        done
        if ! secrets_on_bus; then
            cat "$log" >&2
            die "gnome-keyring-daemon did not take org.freedesktop.secrets"
        fi
    fi
    "$@" || status=$?
    exit "$status"
}

if [ "${1-}" = --inside-bus ]; then
    shift
    inside_bus "$@"
fi

mode=keyring
case "${1-}" in
--bus-only) mode=bus-only; shift ;;
--no-bus) mode=no-bus; shift ;;
--unset-bus) mode=unset-bus; shift ;;
-*) die "unknown option $1" ;;
esac
[ $# -gt 0 ] || die "usage: with-keyring.sh [--bus-only | --no-bus | --unset-bus] COMMAND [ARG...]"

root=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-keyring.XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 130' INT TERM HUP

export TARNWICK_KEYRING_HARNESS=$mode TARNWICK_KEYRING_ROOT=$root
export HOME=$root/home
export XDG_RUNTIME_DIR=$root/run
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK \
    XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
    KDE_FULL_SESSION KDE_SESSION_VERSION

status=0
if [ "$mode" = no-bus ]; then
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$@" || status=$?
elif [ "$mode" = unset-bus ]; then
    mkdir "$root/bin"
    for tool in dbus-launch dbus-daemon; do
        printf '#!/bin/sh\necho "%s $*" >>"%s/launched"\nexit 1\n' "$tool" "$root" >"$root/bin/$tool"
        chmod +x "$root/bin/$tool"
    done
    PATH=$root/bin:$PATH DISPLAY=:4242 "$@" || status=$?
else
    cat >"$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-run-session --config-file="$root/bus.conf" -- "$self" --inside-bus "$@" || status=$?
fi
exit "$status"
