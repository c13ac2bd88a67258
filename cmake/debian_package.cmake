# The Debian package, made by CPack from the install rules
# (cmake/install_rules.cmake) of an already built tree: scripts/package.sh
# runs it; `cpack -G DEB` in the build directory does the same by hand.

set(OMBRITH_PACKAGE_MAINTAINER "The Ombrith client team <maintainers@users.noreply.c-seed-e90d2ba9.example>"
  CACHE STRING "Name and e-mail address of the Debian package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrith)
set(CPACK_PACKAGE_VENDOR "The Ombrith client team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${OMBRITH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of Ombrith, a text-based multiplayer game")
# The extended description; CPack indents it and marks the empty line as
# Debian's control format wants.
set(CPACK_PACKAGE_DESCRIPTION "Ombrith is a text-based multiplayer game (a MUD). This client connects to
the game server over TLS, shows the server's coloured text and sends what
the player types. Beside the text it draws an automap, health and
experience bars, the group, chat channels, popup windows and buttons from
records the server sends, and plays sound effects from a soundpack that it
keeps up to date over HTTP.

The package also holds ombrith-demo-server, a small local game server with
a demo world and a demo soundpack, for trying the client without a game
account.")

# Installed as under /usr, the package's files land in a staging root
# (DESTDIR), so that paths written at install time (the desktop entry's
# command) name the installed place.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.ombrith.com/")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OMBRITH_PACKAGE_MAINTAINER}")
# Dependencies on the shared libraries the programs link, found by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Game servers' certificates are checked against the system's trust store;
# links open in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
