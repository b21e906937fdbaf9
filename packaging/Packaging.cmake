# Install rules and the Debian packages (cpack -G DEB, scripts/build-packages.sh): `sanvira`, the
# desktop client, and `sanvira-server`, the backend as a system service. One build folder makes
# both (components). Included from the top-level file, where CPack expects its settings.
include(GNUInstallDirs)

set(SANVIRA_PACKAGE_MAINTAINER "Sanvira <soporte@sanvira.pe>" CACHE STRING "Maintainer of the packages")
set(SANVIRA_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the packages")
set(SANVIRA_APP_ID "pe.sanvira.Sanvira")
# The date of this version (PROJECT_VERSION), for the changelog and the AppStream release.
set(SANVIRA_RELEASE_DATE "2026-12-18")
set(SANVIRA_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")
set(pkg ${CMAKE_CURRENT_LIST_DIR}/linux)

# Installing (and so packaging) takes the build as it is: scripts/build-packages.sh builds first.
# Without this, cpack would start a build of everything, even while tests run in the same folder.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# ---- the server ----------------------------------------------------------------------------------
install(TARGETS sanvira-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
if(UNIX AND NOT APPLE)
  # Debian 12 keeps units under /lib (the /usr merge moves them later).
  install(FILES ${pkg}/sanvira-server.service DESTINATION /lib/systemd/system COMPONENT server)
  # Options of the service; it may name a database password, so root's alone.
  install(FILES ${pkg}/sanvira-server.default DESTINATION /etc/default RENAME sanvira-server
    PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT server)
endif()

# ---- the desktop client --------------------------------------------------------------------------
# Its QML, images and the ICD-10 catalogue are compiled into the binary: nothing else to load.
if(SANVIRA_BUILD_APP)
  install(TARGETS sanvira
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client
    BUNDLE DESTINATION . COMPONENT client)
  if(UNIX AND NOT APPLE)
    install(FILES ${pkg}/${SANVIRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
    configure_file(${pkg}/${SANVIRA_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/packaging/${SANVIRA_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${SANVIRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
    set(icon_svg ${PROJECT_SOURCE_DIR}/assets/images/logo.svg)
    install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
      RENAME ${SANVIRA_APP_ID}.svg COMPONENT client)
    # The fixed sizes are rendered from the logo's SVG at build time (rsvg-convert, librsvg2-bin).
    find_program(SANVIRA_RSVG_CONVERT rsvg-convert REQUIRED)
    set(icon_pngs "")
    foreach(size 16 32 48 64 128 256)
      set(png ${PROJECT_BINARY_DIR}/packaging/icons/${size}/${SANVIRA_APP_ID}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/icons/${size}
        COMMAND ${SANVIRA_RSVG_CONVERT} -w ${size} -h ${size} ${icon_svg} -o ${png}
        DEPENDS ${icon_svg} VERBATIM)
      list(APPEND icon_pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT client)
    endforeach()
    add_custom_target(sanvira_icons ALL DEPENDS ${icon_pngs})
  endif()
endif()

# ---- what every Debian package carries: copyright, changelog, a manual page ----------------------
if(UNIX AND NOT APPLE)
  # changelog.Debian.gz, compressed as Debian wants it (-9, no name or time stamp inside).
  find_program(SANVIRA_GZIP gzip REQUIRED)
  foreach(component client server)
    set(SANVIRA_PACKAGE_NAME sanvira)
    if(component STREQUAL "server")
      set(SANVIRA_PACKAGE_NAME sanvira-server)
    endif()
    set(name ${SANVIRA_PACKAGE_NAME})
    set(out ${PROJECT_BINARY_DIR}/packaging/${name})
    file(MAKE_DIRECTORY ${out})
    configure_file(${pkg}/changelog.Debian.in ${out}/changelog.Debian @ONLY)
    configure_file(${pkg}/${name}.1 ${out}/${name}.1 @ONLY)
    execute_process(COMMAND ${SANVIRA_GZIP} -9nf ${out}/changelog.Debian ${out}/${name}.1 RESULT_VARIABLE gzip_status)
    if(NOT gzip_status EQUAL 0)
      message(FATAL_ERROR "gzip failed in ${out}")
    endif()
    install(FILES ${pkg}/copyright ${out}/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
    install(FILES ${out}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endforeach()
endif()

# ---- CPack --------------------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME sanvira)
set(CPACK_PACKAGE_VENDOR "Sanvira")
set(CPACK_PACKAGE_CONTACT "${SANVIRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Sanvira")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the packages create are 0755 whatever the umask of whoever packs them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL server)
if(SANVIRA_BUILD_APP)
  list(APPEND CPACK_COMPONENTS_ALL client)
endif()

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SANVIRA_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SANVIRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME sanvira)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "practice management for small clinics (desktop client)
Sanvira keeps a small clinic's patients, clinical records, appointments,
cash register and electronic receipts, and gives patients a portal and an
online booking page.

This package holds the desktop client. It works with a Sanvira server: the
sanvira-server package on the same machine, or a hosted one.")
# QML modules the interface imports at run time, plugins dpkg-shlibdeps cannot see (the file
# dialogs' own QML imports Qt.labs.folderlistmodel); tests/packages/deb_test.sh follows the imports.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
  "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-window, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, \
qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel")
# The toolkit's texts in Spanish; a keyring for the stored session (QtKeychain: Secret Service or
# KWallet); Wayland sessions.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "qt6-translations-l10n, gnome-keyring | libkf5wallet-bin, qt6-wayland")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "sanvira-server")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME sanvira-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "practice management for small clinics (server)
Sanvira keeps a small clinic's patients, clinical records, appointments,
cash register and electronic receipts, and gives patients a portal and an
online booking page.

This package holds the server the desktop clients and the patient pages
talk to, run by systemd as the sanvira-server service. It keeps its data in
SQLite under /var/lib/sanvira, or in PostgreSQL.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${pkg}/server/conffiles ${pkg}/server/postinst ${pkg}/server/prerm ${pkg}/server/postrm)

include(CPack)
cpack_add_component(client DISPLAY_NAME "Sanvira")
cpack_add_component(server DISPLAY_NAME "Sanvira server")

# ---- the packages' test --------------------------------------------------------------------------
if(UNIX AND NOT APPLE AND SANVIRA_BUILD_APP)
  add_test(NAME packages/deb
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packages/deb_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(packages/deb PROPERTIES ENVIRONMENT "SANVIRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 600)
endif()
