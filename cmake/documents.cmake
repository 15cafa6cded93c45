# The manual pages and the changelog, installed gzipped as Debian wants them: gzip -9 with
# no name or time stamp inside, so the same tree always makes the same files.
find_program(TALLYMO_GZIP gzip REQUIRED)

set(tallymo_gzipped)
function(tallymo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TALLYMO_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(tallymo_gzipped ${tallymo_gzipped} ${output} PARENT_SCOPE)
endfunction()

set(tallymo_doc_out ${PROJECT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${tallymo_doc_out})
foreach(page tallymo.1 tallyset.1)
  tallymo_gzip(${PROJECT_SOURCE_DIR}/doc/${page} ${tallymo_doc_out}/${page}.gz)
  install(FILES ${tallymo_doc_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
tallymo_gzip(${PROJECT_SOURCE_DIR}/doc/changelog ${tallymo_doc_out}/changelog.gz)
install(FILES ${tallymo_doc_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(tallymo_documents ALL DEPENDS ${tallymo_gzipped})
