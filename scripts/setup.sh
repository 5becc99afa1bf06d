#!/usr/bin/env bash
# Installs the Debian 12 packages Tarnwick needs to build, run and test,
# and any packages named as arguments (scripts/windows.sh names its own).
# Only what is missing is installed: with every package present nothing is
# done and no root is needed. Installing needs root or sudo; without either
# the script names the packages and the command for an administrator.
# apt's output goes to a log file, named when a step fails.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
    qtkeychain-qt6-dev libsqlite3-dev libgmp-dev
    # run: password store, fonts, Qt's own texts in Japanese
    libsecret-1-0 gnome-keyring dbus dbus-bin dbus-x11
    fonts-ipafont-gothic qt6-translations-l10n
    # test
    libgtest-dev clang-format
    # the benchmark table is made with the sqlite3 command-line tool
    sqlite3
    # the Debian package is made by CPack, which asks file(1) about the binaries;
    # scripts/check-package.sh checks it with these
    file lintian desktop-file-utils appstream
    # scripts/screenshot.sh: a virtual display, a window manager, a capture
    xvfb xauth openbox imagemagick
    # bench_exit talks to the X server itself
    libxcb1-dev
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    run=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
    # sudo resets the environment: the variable goes through env.
    run=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    cat >&2 <<EOF
Tarnwick needs these Debian packages, which are not installed:
  ${missing[*]}
Installing them needs root or sudo, and this user has neither.
Ask an administrator to run, as root:
  apt-get update && $install_line
then run this command again.
EOF
    exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/tarnwick-setup.XXXXXX.log")
echo "Installing ${#missing[@]} Debian packages (on a fresh system this takes about 10 minutes):"
echo "  ${missing[*]}"
step() {
    local what=$1
    shift
    echo "  $what..."
    if ! "${run[@]}" "$@" >>"$log" 2>&1; then
        echo "Failed: $what. apt's output is in $log" >&2
        exit 1
    fi
}
step "reading the package lists" apt-get update -q
step "installing" apt-get install -y -q --no-install-recommends "${missing[@]}"
rm -f "$log"
echo "  done."
