# `make package` (or cpack in a build directory): a Debian package of what `cmake --install`
# installs, named tallymo_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallymo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description under the summary line; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The BBS starts tallymo as a door for one caller, who sees a menu of up to ten
pictures with their vote counts, views them and votes once. The sysop's terminal
mirrors the session with status rows and takes the sysop's function keys.
Several nodes can run the door in one directory at once.

The door directory template is installed in /usr/share/tallymo/door.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallymo maintainers <tallymo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies as dpkg-shlibdeps finds them in the installed binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Every Debian package carries its copyright statement beside its other documents.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
