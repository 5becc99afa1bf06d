# The Debian package: `cpack --config build/CPackConfig.cmake` (or
# scripts/package.sh) writes tarnwick_<version>_<arch>.deb. Depends is
# computed from the linked shared libraries by dpkg-shlibdeps, plus what the
# program needs at run time without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick developers <tarnwick@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL editor and workbench for Oracle databases")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick is a desktop SQL workbench for programmers who write SQL for Oracle
databases and embed it in program code, with a Japanese user interface. It
serves as the external editor of SQL*Plus, converts between bare SQL and
string-building program code, checks and runs statements, shows results in a
grid filled in the background and browses the data dictionary. Without an
Oracle client it works on an embedded SQLite database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own revision of the program's version: "0.90-1". It and the
# maintainer line (CPACK_PACKAGE_CONTACT) match the first entry of
# data/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/tarnwick/tarnwick)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the X11 platform plugin, Qt's own Japanese
# texts, the font the windows use.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic")
# The password part of the logon is kept in the desktop's keyring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
# Only the project's own files: the tests and benchmarks install nothing.
set(CPACK_COMPONENTS_ALL_IN_ONE_PACKAGE ON)
include(CPack)
