#!/usr/bin/env bash
# Builds, once, what the Windows build links and Debian ships no mingw build
# of: Qt (Core, Gui, Widgets, Test, the Windows platform plugin), GMP and
# SQLite, each from Debian's own source package of the version this
# machine's development packages have. Sources come through a private apt
# configuration with deb-src entries (the system's apt setup is not touched);
# everything is built and installed under the cache folder, outside the work
# tree:
#   TARNWICK_WIN_CACHE (default ~/.cache/tarnwick/win64)
#     apt/        the private apt configuration and its lists
#     src/        the unpacked source packages
#     sysroot/    the installed libraries, headers and CMake packages
#     stamps/     one file per finished step, naming the version built
# A finished step is skipped on the next run; a step that failed starts over.
set -euo pipefail

cache=${TARNWICK_WIN_CACHE:-$HOME/.cache/tarnwick/win64}
sysroot=$cache/sysroot
jobs=${TARNWICK_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
# Debian keeps the host Qt's CMake packages under the multiarch folder.
host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake
mkdir -p "$cache/apt" "$cache/src" "$sysroot" "$cache/stamps"

say() { printf '== %s\n' "$*" >&2; }

host_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true
}

# The private apt configuration: the system's own sources, as deb-src.
apt_private() {
    local dir=$cache/apt
    mkdir -p "$dir/lists/partial" "$dir/archives/partial"
    if [[ ! -s $dir/sources.list ]]; then
        {
            if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
                # One stanza at a time: its URI, suites, components and key.
                awk 'function out() { if (u != "" && t ~ /deb/) for (i = 2; i <= n; i++)
                                          print "deb-src" k " " u " " s[i] c
                                      u = ""; t = ""; k = ""; c = ""; n = 0 }
                     /^[ \t]*$/ { out(); next }
                     /^Types:/ { t = $0 }
                     /^URIs:/ { u = $2 }
                     /^Suites:/ { for (i = 2; i <= NF; i++) s[i] = $i; n = NF }
                     /^Components:/ { c = ""; for (i = 2; i <= NF; i++) c = c " " $i }
                     /^Signed-By:/ { k = " [signed-by=" $2 "]" }
                     END { out() }' /etc/apt/sources.list.d/*.sources
            fi
            if [[ -f /etc/apt/sources.list ]]; then
                sed -n 's/^deb /deb-src /p' /etc/apt/sources.list
            fi
        } | sort -u >"$dir/sources.list"
    fi
    apt_opts=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
              -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache::Archives=$dir/archives"
              -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
    if [[ ! -f $dir/lists/.updated ]]; then
        say "apt: reading the source lists"
        apt-get "${apt_opts[@]}" update -q >"$dir/update.log" 2>&1 ||
            { cat "$dir/update.log" >&2; exit 1; }
        touch "$dir/lists/.updated"
    fi
}

# fetch SOURCE VERSION: unpacks Debian's source package into src/ and prints its folder.
fetch() {
    local pkg=$1 ver=$2 upstream=${2#*:}
    upstream=${upstream%-*}
    local dir=$cache/src/$pkg-$upstream
    if [[ ! -d $dir ]]; then
        apt_private
        say "apt-get source $pkg=$ver"
        (cd "$cache/src" && apt-get "${apt_opts[@]}" source -q "$pkg=$ver" >"$cache/src/$pkg.log" 2>&1) ||
            { cat "$cache/src/$pkg.log" >&2; exit 1; }
    fi
    [[ -d $dir ]] || { echo "no folder $dir after apt-get source $pkg" >&2; exit 1; }
    printf '%s\n' "$dir"
}

done_step() { [[ -f $cache/stamps/$1 && $(cat "$cache/stamps/$1") == "$2" ]]; }
mark_step() { printf '%s' "$2" >"$cache/stamps/$1"; }

# Versions: those of the host's development packages, so that host tools
# (moc, uic, rcc) and target libraries match.
qt_ver=$(host_version qt6-base-dev)
gmp_ver=$(host_version libgmp-dev)
sqlite_ver=$(host_version libsqlite3-dev)
for v in qt_ver gmp_ver sqlite_ver; do
    [[ -n ${!v} ]] || { echo "host package for $v is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

build_gmp() {
    done_step gmp "$gmp_ver" && return
    local src; src=$(fetch gmp "$gmp_ver")
    say "GMP $gmp_ver for $host"
    # Debian's source leaves out the manual; automake still wants its Makefile.
    [[ -f $src/doc/Makefile.in ]] || { mkdir -p "$src/doc"; printf 'all:\ninstall:\n%%:\n\t@:\n' >"$src/doc/Makefile.in"; }
    rm -rf "$cache/build/gmp" && mkdir -p "$cache/build/gmp"
    (cd "$cache/build/gmp" &&
        "$src/configure" --host=$host --prefix="$sysroot" --enable-cxx --enable-static --disable-shared \
            CC=$host-gcc-posix CXX=$host-g++-posix >configure.log 2>&1 &&
        make -j"$jobs" >make.log 2>&1 && make install >install.log 2>&1) ||
        { tail -40 "$cache/build/gmp"/*.log >&2; exit 1; }
    mark_step gmp "$gmp_ver"
}

build_sqlite() {
    done_step sqlite "$sqlite_ver" && return
    local src; src=$(fetch sqlite3 "$sqlite_ver")
    say "SQLite $sqlite_ver for $host"
    rm -rf "$cache/build/sqlite" && mkdir -p "$cache/build/sqlite"
    # The amalgamation is made with the host's tclsh, then compiled for Windows
    # with the options Debian's own build uses that matter to the program.
    (cd "$cache/build/sqlite" &&
        "$src/configure" >configure.log 2>&1 && make sqlite3.c >make.log 2>&1 &&
        $host-gcc-posix -O2 -c sqlite3.c -o sqlite3.o \
            -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 \
            -DSQLITE_ENABLE_RTREE -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_UNLOCK_NOTIFY \
            -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_THREADSAFE=1 -DSQLITE_USE_URI=1 >>make.log 2>&1 &&
        $host-ar rcs libsqlite3.a sqlite3.o &&
        mkdir -p "$sysroot/lib/pkgconfig" "$sysroot/include" &&
        cp libsqlite3.a "$sysroot/lib/" && cp sqlite3.h sqlite3ext.h "$sysroot/include/" &&
        printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: SQLite\nDescription: SQL database engine\nVersion: %s\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
            "$sysroot" "${sqlite_ver%%-*}" >"$sysroot/lib/pkgconfig/sqlite3.pc") ||
        { tail -40 "$cache/build/sqlite"/*.log >&2; exit 1; }
    mark_step sqlite "$sqlite_ver"
}

# The libraries' own builds take a plain cross toolchain: the compilers, and
# the mingw headers and libraries as the only target root (the project's
# toolchain file also points at the sysroot these builds fill).
deps_toolchain() {
    local file=$cache/deps-toolchain.cmake
    cat >"$file" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $sysroot $sysroot/qt6)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
TOOLCHAIN
    printf '%s\n' "$file"
}

build_qt() {
    done_step qt "$qt_ver" && return
    local src; src=$(fetch qt6-base "$qt_ver")
    say "Qt $qt_ver for $host (about 30 minutes on two cores)"
    rm -rf "$cache/build/qt" && mkdir -p "$cache/build/qt"
    (cd "$cache/build/qt" &&
        "$src/configure" -prefix "$sysroot/qt6" -xplatform win32-g++ \
            -device-option CROSS_COMPILE=$host- -qt-host-path /usr -release \
            -nomake examples -nomake tests -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg \
            -qt-freetype -qt-harfbuzz -no-opengl -no-dbus -no-icu -no-feature-sql \
            -no-feature-network -no-feature-printsupport -no-feature-concurrent \
            -no-feature-xml -no-feature-tabletevent -- -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$(deps_toolchain)" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
            >configure.log 2>&1 &&
        cmake --build . --parallel "$jobs" >build.log 2>&1 &&
        cmake --install . >install.log 2>&1) ||
        { tail -60 "$cache/build/qt"/*.log >&2; exit 1; }
    mark_step qt "$qt_ver"
}


case ${1:-all} in
    gmp) build_gmp ;;
    sqlite) build_sqlite ;;
    qt) build_qt ;;
    all) build_gmp; build_sqlite; build_qt ;;
    *) echo "usage: $0 [gmp|sqlite|qt|all]" >&2; exit 2 ;;
esac
