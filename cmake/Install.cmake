# Installation and the Debian package.
#   bin/                  Dalvex, zumow, norvisim
#   lib/                  libZumow32d.so (Dalvex finds it in ../lib)
#   share/Dalvex/         the instruction files
#   share/applications/   desktop entry; share/icons/ the icon
#   share/man/man1/       manual pages (built with scdoc when it is there)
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

find_program(SCDOC scdoc)
if(SCDOC)
  foreach(page zumow.1 norvisim.1 Dalvex.1)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${SCDOC} < ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd > ${CMAKE_BINARY_DIR}/man/${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd VERBATIM)
    list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page})
  endforeach()
  add_custom_target(man ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dalvex)
set(CPACK_PACKAGE_VENDOR "Vevaravev AVE")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial-line file transfer for handheld data-collection terminals")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vevaravev AVE")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
