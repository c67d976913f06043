# The Debian package: `cpack -G DEB` in a build tree makes corvane_<version>_<arch>.deb from the
# install rules, so the package holds exactly what `cmake --install` writes, under /usr.
#
# Depends is not written by hand: dpkg-shlibdeps reads the shared libraries the built program is
# linked with and names the packages that hold them, at the versions they need.

# The maintainer is the project itself, never whoever happens to build the tree: the package builds
# the same from a clone, a tarball or a machine without git. A packager who signs for the package
# names themselves with -DCORVANE_MAINTAINER="Name <address>".
set(CORVANE_MAINTAINER "Corvane maintainers <maintainers@corvane.example>"
    CACHE STRING "The package's maintainer, as Name <address>")
if(NOT CORVANE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<> ]+>$")
  message(FATAL_ERROR "CORVANE_MAINTAINER is \"${CORVANE_MAINTAINER}\": give it as Name <address>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description in lines of under 80 columns, as package tools show it.
set(CPACK_PACKAGE_DESCRIPTION "\
Corvane keeps cards of names, addresses and telephone numbers in one file\n\
and works on them from a pull-down menu on the 25 x 80 text screen of any\n\
Linux terminal, in colour or monochrome, with the keyboard and the mouse:\n\
look-up by any field, browse, edit, mailing labels and a modem dialler, with\n\
a calculator, a calendar and a memo pad on function keys. Its companion\n\
command, corvane-cards, brings cards in from CSV and vCard files, writes them\n\
out for other programs, and finds and removes cards from the shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
