# Installation and the Debian package.
#   bin/                  Dalvex, zumow, norvisim
#   lib/                  libZumow32d.so (Dalvex finds it in ../lib)
#   share/Dalvex/         the instruction files
#   share/applications/   desktop entry; share/icons/ the icon
#   share/man/man1/       manual pages (built with scdoc when it is there), gzip -9n
#   share/doc/dalvex/     README.md, the documentation, copyright and changelog
include(GNUInstallDirs)

# The same RUNPATH serves the build tree (engine beside the program in bin/)
# and the installation (engine in ../lib); see the top-level CMakeLists.txt.
set_target_properties(zumow norvisim Dalvex PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR};$ORIGIN")
install(TARGETS Dalvex zumow norvisim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Zumow32d LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES engine/include/zumow32d.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES frontend/resources/navodila.txt frontend/resources/upute.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/Dalvex)
install(FILES frontend/resources/dalvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES frontend/resources/dalvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dalvex FILES_MATCHING PATTERN "*.md" PATTERN "*.png"
        PATTERN "man" EXCLUDE)
install(FILES packaging/deb/copyright README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dalvex)

# Compressed as Debian wants them: best compression, no name or time stamp,
# so the same source gives the same bytes.
find_program(GZIP gzip REQUIRED)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/deb/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/deb/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dalvex)

find_program(SCDOC scdoc)
if(SCDOC)
  foreach(page zumow.1 norvisim.1 Dalvex.1)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${SCDOC} < ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd > ${CMAKE_BINARY_DIR}/man/${page}
      COMMAND ${GZIP} -9n -c ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd VERBATIM)
    list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page})
    list(APPEND man_pages_gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  endforeach()
  add_custom_target(man ALL DEPENDS ${man_pages} ${man_pages_gz})
  install(FILES ${man_pages_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dalvex)
set(CPACK_PACKAGE_VENDOR "Vevaravev AVE")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial-line file transfer for handheld data-collection terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "Moves files between a PC and handheld data-collection terminals over a
serial line. The package holds the transfer engine libZumow32d, the
operator's program Dalvex (settings, transfer buttons, messages in Slovenian
and Croatian, a log and unattended runs from the command line), zumow, which
runs one transfer from a shell, and norvisim, which plays a terminal's side
of the line for tests.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zumo maintainers <zumo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine is a public shared library: a shlibs file, and the ldconfig
# trigger instead of the ldconfig calls cpack would write into the scripts.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/deb/triggers
    ${PROJECT_SOURCE_DIR}/packaging/deb/postinst ${PROJECT_SOURCE_DIR}/packaging/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped programs and engine; their debug symbols go into dalvex-dbgsym,
# mended after the build (see the script).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_SOURCE dalvex)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb/fix_dbgsym.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
