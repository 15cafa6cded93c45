# `make package` (or cpack in a build directory): a Debian package of what `cmake --install`
# installs, named tallymo_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallymo)

# A package built past the release tag (v<version>) carries how far past and the commit, so a
# newer build upgrades an older one: 1.0.0+git12.1a2b3c4. At the tag, or outside git, it is
# the plain version. With no release tag yet every commit counts.
set(tallymo_package_version ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tallymo_commit
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tallymo_git_failed)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse -q --verify v${PROJECT_VERSION}^{commit}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_QUIET ERROR_QUIET
    RESULT_VARIABLE tallymo_no_tag)
  set(tallymo_range HEAD)
  if(NOT tallymo_no_tag)
    set(tallymo_range v${PROJECT_VERSION}..HEAD)
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count ${tallymo_range}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tallymo_past_release
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT tallymo_git_failed AND tallymo_past_release GREATER 0)
    set(tallymo_package_version ${PROJECT_VERSION}+git${tallymo_past_release}.${tallymo_commit})
  endif()
endif()
set(CPACK_PACKAGE_VERSION ${tallymo_package_version})
# The packager names themselves here; the placeholder is no address anybody reads.
set(TALLYMO_MAINTAINER "Tallymo maintainers <maintainers@tallymo.invalid>"
  CACHE STRING "The Debian package's Maintainer field: Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description under the summary line; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The BBS starts tallymo as a door for one caller, who sees a menu of up to
ten pictures with their vote counts, views them and votes once. The sysop's
terminal mirrors the session with status rows and takes the sysop's function
keys. Several nodes can run the door in one directory at once.

The door directory template is installed in /usr/share/tallymo/door; tallyset
edits the poll, resets it and prints the standings as a bulletin.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALLYMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies as dpkg-shlibdeps finds them in the installed binaries, and the libraries the
# door loads at its first picture (rip/CMakeLists.txt), which it cannot see there: each named
# as its package's shlibs file names it, as dpkg-shlibdeps would.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tallymo_loaded_depends)
foreach(library PNG SIXEL)
  execute_process(COMMAND dpkg-query -S ${TALLYMO_${library}_FILE}
    OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  execute_process(COMMAND dpkg-query --control-show ${owner} shlibs
    OUTPUT_VARIABLE shlibs ERROR_QUIET)
  string(REGEX MATCH "(^|\n)[^ \n:]+ [^ \n]+ ([^\n]+)" line "${shlibs}")
  if(CMAKE_MATCH_2)
    list(APPEND tallymo_loaded_depends "${CMAKE_MATCH_2}")
  elseif(owner)
    list(APPEND tallymo_loaded_depends ${owner})
  endif()
endforeach()
list(JOIN tallymo_loaded_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Without dpkg-shlibdeps CPack would leave the Depends line out and say nothing.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_check_tools.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Every Debian package carries its copyright statement beside its other documents.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
