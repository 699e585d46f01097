# Installed files, laid out by GNUInstallDirs, and the Debian package that
# `cpack -G DEB` makes of the same files.

install(TARGETS hashprobe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HASHPROBE_MAN_DIR}/hashprobe.1${HASHPROBE_MAN_SUFFIX}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The viewer and its page go in only when this build has the viewer.
if(TARGET hashprobe-view)
  install(TARGETS hashprobe-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${HASHPROBE_MAN_DIR}/hashprobe-view.1${HASHPROBE_MAN_SUFFIX}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The README with the docs it links to beside it, so that its links lead
# somewhere once installed, and the copyright notice a Debian package must
# carry in its doc folder.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME hashprobe)
set(CPACK_PACKAGE_VENDOR "hashprobe maintainers")
set(CPACK_PACKAGE_CONTACT "hashprobe maintainers <maintainers@users.noreply.c-seed-34841ed4.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "shows step by step how words go into a hash table with open addressing")
# Wrapped as a Debian control file wants its extended description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "hashprobe asks for a table size, then reads key words and narrates, for"
  "each, its folding hash, every collision and probe in steps of 5, and the"
  "slot where it is stored; after each store it prints the whole table and"
  "its load factor. It reads standard input and writes standard output, so"
  "it serves at a terminal and in a script's pipe alike.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the installed binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's modes and owners for every file, whatever the build tree's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
