# The Debian package, made by `cpack -G DEB` in the build directory: the
# program, its man page, the copyright file and a changelog, laid out and
# compressed as Debian expects, so that lintian finds nothing to report.

set(CPACK_PACKAGE_NAME chess-figures)
set(CPACK_PACKAGE_VENDOR "the chess-figures authors")
# The project has no mail address: the reserved top-level domain .invalid
# says so, where the field must hold one.
set(CPACK_PACKAGE_CONTACT "the chess-figures authors <none@chess-figures.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "place chess figures of one kind so that none attacks another")
file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# The copyright file in Debian's machine-readable form, with the licence
# text taken from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" license_terms "${license}")
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright_holders}\n"
  "License: Expat\n"
  " ${license_terms}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/debian/description)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  DESTINATION ${doc_dir})

# Debian keeps man pages and changelogs compressed and its directories open
# to all; a plain install leaves them as they are, so the package sees to
# its own copies.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)

include(CPack)
