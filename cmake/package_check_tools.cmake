# Read by cpack before it packs: the tools the package's control fields need must be there.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(tallymo_shlibdeps dpkg-shlibdeps)
  if(NOT tallymo_shlibdeps)
    message(FATAL_ERROR "dpkg-shlibdeps is missing, so the package would get no Depends "
                        "line: install dpkg-dev (apt-get install dpkg-dev)")
  endif()
endif()
