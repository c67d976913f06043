# The Debian package: `cpack -G DEB` in a build tree makes corvane_<version>_<arch>.deb from the
# install rules, so the package holds exactly what `cmake --install` writes, under /usr.
#
# Depends is not written by hand: dpkg-shlibdeps reads the shared libraries the built program is
# linked with and names the packages that hold them, at the versions they need.

# The maintainer: CORVANE_MAINTAINER when given, else the user of the git configuration the tree is
# built with, else the author of its last commit.
if(NOT CORVANE_MAINTAINER)
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_name AND git_email)
      set(maintainer "${git_name} <${git_email}>")
    else()
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 "--format=%an <%ae>" WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      OUTPUT_VARIABLE maintainer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  # Without git (a source tarball) the package needs -DCORVANE_MAINTAINER="Name <address>"; cpack
  # says so. The program itself builds and installs either way.
  set(CORVANE_MAINTAINER "${maintainer}" CACHE STRING "The package's maintainer, as Name <address>" FORCE)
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
