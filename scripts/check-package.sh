#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks what it holds: the
# two programs (hardened: relocations read-only and bound at start, stack
# protectors, checked calls), the menu entry, the icon in every size, the
# AppStream metadata, the manual pages, the licence and changelog, computed
# dependencies; and, where the tools are installed, that
# desktop-file-validate and appstreamcli find no error and lintian neither an
# error nor a warning (scripts/setup.sh installs all three).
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
need ' Version: [0-9.]+-[0-9]+$' "$work/info" "a Debian revision in the version"
icons=()
for size in 16 24 32 48 64 128 256; do
    icons+=("./usr/share/icons/hicolor/${size}x${size}/apps/io.github.tarnwick.Tarnwick.png")
done
for f in ./usr/bin/tarnwick ./usr/bin/tarnwick-convert \
    ./usr/share/applications/io.github.tarnwick.Tarnwick.desktop \
    ./usr/share/icons/hicolor/scalable/apps/io.github.tarnwick.Tarnwick.svg "${icons[@]}" \
    ./usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml \
    ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-convert.1.gz \
    ./usr/share/doc/tarnwick/copyright ./usr/share/doc/tarnwick/changelog.Debian.gz; do
    need " ${f//./\\.}\$" "$work/contents" "$f"
done
need '^License: Expat$' "$work/root/usr/share/doc/tarnwick/copyright" "the licence in copyright"
need '<project_license>MIT</project_license>' \
    "$work/root/usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml" "the licence in AppStream"
need '^StartupWMClass=Tarnwick$' "$work/root/usr/share/applications/io.github.tarnwick.Tarnwick.desktop" \
    "the window class in the menu entry"
# The changelog's first entry is this package's version and its maintainer.
version=$(sed -n 's/^ Version: //p' "$work/info")
maintainer=$(sed -n 's/^ Maintainer: //p' "$work/info")
zcat "$work/root/usr/share/doc/tarnwick/changelog.Debian.gz" >"$work/changelog"
need "^tarnwick \\($version\\) " "$work/changelog" "changelog entry for $version"
need "^ -- $maintainer  " "$work/changelog" "changelog signed by $maintainer"

# Hardening, as hardening-check sees it: full RELRO (a GNU_RELRO segment and
# BIND_NOW), a position-independent program, stack protectors, and the
# checked forms of the C library's buffer calls.
for program in tarnwick tarnwick-convert; do
    bin=$work/root/usr/bin/$program
    readelf --wide --program-headers "$bin" >"$work/ph"
    readelf --wide --dynamic "$bin" >"$work/dyn"
    readelf --wide --dyn-syms "$bin" >"$work/syms"
    need 'GNU_RELRO' "$work/ph" "$program: RELRO"
    need 'BIND_NOW|FLAGS_1.*NOW' "$work/dyn" "$program: bound at start (-z now)"
    need 'FLAGS_1.*PIE' "$work/dyn" "$program: position-independent"
    need ' __stack_chk_fail' "$work/syms" "$program: stack protectors"
    need ' __[a-z_]+_chk(@|$)' "$work/syms" "$program: checked calls (_FORTIFY_SOURCE)"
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
    # Errors and warnings fail; informational tags are printed only.
    lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
    cat "$work/lintian"
    if grep -qE '^[EW]:' "$work/lintian"; then
        echo "package: lintian reports errors or warnings" >&2
        fail=1
    fi
fi
[ $fail -eq 0 ] && echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, contents as expected"
exit $fail
