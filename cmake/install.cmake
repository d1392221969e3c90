# What `cmake --install` puts where (an installed game finds its assets at ../share/curbline from
# its binary), and the Debian package that `cmake --build <dir> --target package` makes of it.
# scripts/package.sh makes the package from a build of its own without the developer fallback.
include(GNUInstallDirs)
set(CL_APP_ID org.curbline.game)  # the application's identifier, as in assets/settings.json
set(CL_RELEASE_DATE 2027-01-04)   # when the VERSION of project() became what it is

configure_file(${CMAKE_SOURCE_DIR}/packaging/${CL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${CL_APP_ID}.metainfo.xml @ONLY)

install(TARGETS curbline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/curbline)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${CL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${CL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CL_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/curbline)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME curbline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Curbline developers <curbline@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D driving-and-parking game")
set(CPACK_PACKAGE_DESCRIPTION
    "Drive through fifteen levels and win each one by parking: all four wheels on the parking \
spot, then shift into park. Ten classic levels, five time trials, five cars, and an autopilot \
that drives each level's reference route.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # curbline_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font is read as a file and OpenGL is opened at run time (libepoxy, SDL): dpkg-shlibdeps
# sees neither. Mesa's drivers, the software one included, come with libgl1-mesa-dri.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgl1-mesa-dri)
include(CPack)
