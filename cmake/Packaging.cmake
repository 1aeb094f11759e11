# Release packages. On Linux a Debian package of what `cmake --install` puts in place (the
# console, the keyboard emulator, the desktop entry): `cpack -G DEB` in the build folder, or
# `./dev package`.
if(WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME kxr-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KXR console team")
set(CPACK_PACKAGE_CONTACT "KXR console team <kxr-console@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Test console for the KXR control keyboard on a serial port, with a keyboard emulator")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries from the binaries themselves (dpkg-shlibdeps); the fonts that draw the control-byte
# markers and stand in for the layout's fixed-pitch font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
