#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks what it holds: the
# two programs, the menu entry, the icon, the AppStream metadata, the manual
# pages, computed dependencies; and, where the tools are installed, that
# desktop-file-validate, appstreamcli and lintian find no error.
# Usage: scripts/check-package.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/tarnwick_*.deb)
dpkg-deb --info "$deb" >"$work/info"
dpkg-deb --contents "$deb" >"$work/contents"
dpkg-deb --extract "$deb" "$work/root"

fail=0
need() {
    if ! grep -qE "$1" "$2"; then
        echo "package: missing $3" >&2
        fail=1
    fi
}
need ' Package: tarnwick$' "$work/info" "the package name"
need ' Depends: .*libqt6widgets6' "$work/info" "Depends computed from the linked libraries"
need ' Depends: .*qt6-qpa-plugins' "$work/info" "Depends on the platform plugin"
need ' Recommends: .*gnome-keyring' "$work/info" "Recommends for the keyring"
for f in ./usr/bin/tarnwick ./usr/bin/tarnwick-convert \
    ./usr/share/applications/io.github.tarnwick.Tarnwick.desktop \
    ./usr/share/icons/hicolor/scalable/apps/io.github.tarnwick.Tarnwick.svg \
    ./usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml \
    ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-convert.1.gz \
    ./usr/share/doc/tarnwick/copyright; do
    need " ${f//./\\.}\$" "$work/contents" "$f"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/root/usr/share/applications/io.github.tarnwick.Tarnwick.desktop" ||
        fail=1
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net \
        "$work/root/usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml" >"$work/as" ||
        { cat "$work/as" >&2; fail=1; }
fi
if command -v lintian >/dev/null; then
    # Errors only; warnings and informational tags are printed, not fatal.
    lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
    cat "$work/lintian"
    if grep -q '^E:' "$work/lintian"; then
        echo "package: lintian reports errors" >&2
        fail=1
    fi
fi
[ $fail -eq 0 ] && echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, contents as expected"
exit $fail
