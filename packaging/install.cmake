# Installing and packaging: the programs, the user's manual, the desktop
# entry, the group list's file type, the icons and the manual pages, and a
# Debian package of them all (cpack -G DEB, or scripts/package.sh).

# The one version text, resources/version.h, versions the package too.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/version.h version_line REGEX "kVersionText = \"")
string(REGEX REPLACE ".*kVersionText = \"([^\"]+)\".*" "\\1" VELMORIN_VERSION "${version_line}")

include(GNUInstallDirs)
# GNUInstallDirs names the documentation directory after the CMake project
# ("Velmorin"); ours goes by the package's name unless one is given.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmorin)
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()

# The help viewer finds the manual from the executable's own place.
file(RELATIVE_PATH bin_to_doc ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/base/install_paths.cpp PROPERTIES
  COMPILE_DEFINITIONS "VELMORIN_BIN_TO_DOC=\"${bin_to_doc}\"")

install(TARGETS velmorin velmorin-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/manual.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velmorin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velmorin.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/velmorin-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmorin.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/velmorin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# SOURCE_DATE_EPOCH, when set, fixes the pages' date for reproducible builds.
string(TIMESTAMP VELMORIN_MAN_DATE "%Y-%m-%d" UTC)
set(VELMORIN_MANUAL_PATH ${CMAKE_INSTALL_FULL_DOCDIR}/manual.html)
# The pages are installed compressed, as the system's own are; -n keeps the
# compressed bytes free of the build's time.
foreach(page velmorin velmorin-convert)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  execute_process(COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/${page}.1 COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A Debian package carries its changelog: one entry, for this version.
string(TIMESTAMP VELMORIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
execute_process(COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmorin)
set(CPACK_PACKAGE_VERSION ${VELMORIN_VERSION})
# No person: the team, at a domain reserved for examples.
set(CPACK_PACKAGE_CONTACT "Velmorin developers <velmorin@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture viewer and converter for GIF, BMP and PCX files")
set(CPACK_PACKAGE_DESCRIPTION [[
Velmorin shows GIF, BMP and PCX pictures, writes them back in any of the
three formats, cuts them down to a rectangle, and plays group lists of
pictures and sounds as slide shows. velmorin-convert converts pictures
without a window.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The viewer loads these when it first plays a sound, so the programs' own
# dependencies do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1, libpulse0")
# Without it Qt shows the window through XWayland only, or not at all where
# a Wayland desktop runs no X server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
