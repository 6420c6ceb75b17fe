# The Linux edition's desktop integration and its Debian package, included by
# packaging/CMakeLists.txt. `cmake --install` puts in place: the program, the .desktop entry
# (the handler of tavelmir: links), the hicolor icons, the AppStream metainfo, the manual
# page and the package's documents. `cpack` makes tavelmir-desktop_VERSION_ARCH.deb of the
# same files.
include(GNUInstallDirs)
set(_linux "${CMAKE_CURRENT_SOURCE_DIR}/linux")
set(_icons "${PROJECT_SOURCE_DIR}/icons")
set(_id ${TAVELMIR_APP_ID})

# The entry of the build tree names the program where the install prefix would put it; tests
# install it for a user with the built program instead.
set(TAVELMIR_DESKTOP_EXEC "${CMAKE_INSTALL_FULL_BINDIR}/tavelmir-desktop")
configure_file("${_linux}/${_id}.desktop.in" "${CMAKE_CURRENT_BINARY_DIR}/${_id}.desktop" @ONLY)
# The installed entry is written when installing: `cmake --install --prefix` and cpack choose
# the prefix after configuration, and Exec must name the program where it was installed.
install(CODE "
  set(TAVELMIR_APP_ID \"${TAVELMIR_APP_ID}\")
  set(TAVELMIR_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavelmir-desktop\")
  configure_file(\"${_linux}/${_id}.desktop.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/installed/${_id}.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${CMAKE_CURRENT_BINARY_DIR}/installed/${_id}.desktop\")
")

# hicolor icons: every kept rendering under the identifier, and the picture itself.
set(_hicolor "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(_size 16 22 24 32 48 64 128 256 512)
  set(_png "${_size}x${_size}.png")
  if(_size EQUAL 256)
    set(_png "128x128@2x.png")
  endif()
  install(FILES "${_icons}/${_png}" DESTINATION "${_hicolor}/${_size}x${_size}/apps"
          RENAME "${_id}.png")
endforeach()
install(FILES "${_icons}/icon.svg" DESTINATION "${_hicolor}/scalable/apps" RENAME "${_id}.svg")

configure_file("${_linux}/${_id}.metainfo.xml.in" "${CMAKE_CURRENT_BINARY_DIR}/${_id}.metainfo.xml"
               @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${_id}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# --- Debian package ------------------------------------------------------------------------
set(TAVELMIR_DEB_MAINTAINER "Tavelmir Studios <desktop@tavelmir.app>")
set(_doc "${CMAKE_INSTALL_DATADIR}/doc/tavelmir-desktop")
configure_file("${_linux}/deb/changelog.in" "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog" @ONLY)
configure_file("${_linux}/tavelmir-desktop.1" "${CMAKE_CURRENT_BINARY_DIR}/deb/tavelmir-desktop.1"
               COPYONLY)
# Debian wants documents compressed at the highest level, without a time stamp.
find_program(GZIP gzip REQUIRED)
set(_compressed "")
foreach(_name changelog tavelmir-desktop.1)
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/deb/${_name}")
  add_custom_command(
    OUTPUT "${_file}.gz"
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$2.gz\"" gzip "${GZIP}" "${_file}"
    DEPENDS "${_file}"
    VERBATIM)
  list(APPEND _compressed "${_file}.gz")
endforeach()
add_custom_target(tavelmir-deb-documents ALL DEPENDS ${_compressed})
install(FILES "${_linux}/deb/copyright" "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz"
        DESTINATION "${_doc}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/deb/tavelmir-desktop.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelmir-desktop)
set(CPACK_PACKAGE_VENDOR "Tavelmir Studios")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop shell for Tavelmir")
set(CPACK_PACKAGE_DESCRIPTION [[
Tavelmir in a window of its own: the desktop shell shows the hosted Tavelmir
service in a GTK window with a WebKitGTK web view, opens tavelmir: links in
that window and keeps the sign-in between runs. Links to other sites open in
the default browser.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)  # a user gets the program without its debug information
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVELMIR_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps names the libraries' packages
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_linux}/deb/postinst" "${_linux}/deb/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
include(CPack)
