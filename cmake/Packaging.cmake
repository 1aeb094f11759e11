# Release packages. On Linux a Debian package of what `cmake --install` puts in place (the
# console, kxr-check, the keyboard emulator, their manual pages, the desktop entry, the icon
# and the AppStream metadata): `cpack -G DEB` in the build folder, or `./dev package`, which
# also runs Debian's checks on it (lintian, appstreamcli, desktop-file-validate).
if(WIN32)
    return()
endif()
include(GNUInstallDirs)

# The console's one name on the desktop: the desktop entry, the icon and the AppStream id.
set(KXR_APP_ID org.kxr_console.VcomTest)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(KXR_PACKAGE_MAINTAINER "KXR console team <kxr-console@users.noreply.github.com>"
    CACHE STRING "The Debian package's maintainer (name <address>)")

# --- what `cmake --install` puts beside the programs ---
if(TARGET kxr-vcom-test)
    install(FILES ${packaging}/linux/${KXR_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging}/linux/${KXR_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The icon the Windows program carries, image by image.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(icons ${CMAKE_BINARY_DIR}/icons)
    set(icon_sizes 16x16 32x32 48x48)
    set(icon_files)
    foreach(size ${icon_sizes})
        list(APPEND icon_files ${icons}/${size}/${KXR_APP_ID}.png)
    endforeach()
    add_custom_command(OUTPUT ${icon_files}
        COMMAND Python3::Interpreter ${packaging}/icons/ico-to-png.py
                ${PROJECT_SOURCE_DIR}/app/res/kxr-vcom-test.ico ${icons} ${KXR_APP_ID}
        DEPENDS ${packaging}/icons/ico-to-png.py ${PROJECT_SOURCE_DIR}/app/res/kxr-vcom-test.ico
        COMMENT "The console's icon for the desktop")
    add_custom_target(kxr_icons ALL DEPENDS ${icon_files})
    foreach(size ${icon_sizes})
        install(FILES ${icons}/${size}/${KXR_APP_ID}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
    endforeach()
endif()

# Manual pages, kept in packaging/man/ and made from each program's --help (cmake/ManPage.cmake),
# compressed as Debian keeps them.
set(man_pages)
foreach(program kxr-vcom-test kxr-check kxr-sim)
    if(TARGET ${program})
        set(page ${packaging}/man/${program}.1)
        set(packed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
        add_custom_command(OUTPUT ${packed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND gzip -9n -c ${page} > ${packed}
            DEPENDS ${page}
            VERBATIM)
        list(APPEND man_pages ${packed})
        install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()
add_custom_target(kxr_man_pages ALL DEPENDS ${man_pages})

# The test that keeps each page in step with its program's --help, and ./dev man, which makes
# the pages again.
find_program(KXR_HELP2MAN help2man)
set(man_names
    "kxr-vcom-test=test console for the KXR control keyboard"
    "kxr-check=test a KXR control keyboard from the command line"
    "kxr-sim=emulate a KXR control keyboard on a pseudo-terminal")
foreach(entry ${man_names})
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 name)
    if(NOT TARGET ${program})
        continue()
    endif()
    set(arguments -DHELP2MAN=${KXR_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}> "-DNAME=${name}"
                  -DVERSION=${PROJECT_VERSION} -DPAGE=${packaging}/man/${program}.1)
    if(KXR_HELP2MAN AND BUILD_TESTING)
        add_test(NAME man_page.${program}
                 COMMAND ${CMAKE_COMMAND} ${arguments} -DMODE=check
                         -DSCRATCH=${CMAKE_BINARY_DIR}/man -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake)
    endif()
    if(KXR_HELP2MAN)
        list(APPEND man_updates COMMAND ${CMAKE_COMMAND} ${arguments} -DMODE=update
                    -DSCRATCH=${CMAKE_BINARY_DIR}/man -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake)
    endif()
endforeach()
if(man_updates)
    add_custom_target(kxr_update_man_pages ${man_updates}
        COMMENT "Manual pages made again from --help into packaging/man/")
    foreach(program kxr-vcom-test kxr-check kxr-sim)
        if(TARGET ${program})
            add_dependencies(kxr_update_man_pages ${program})
        endif()
    endforeach()
endif()

# The package's own documents: its copyright and its changelog (compressed, as Debian keeps it).
set(doc ${CMAKE_INSTALL_DATADIR}/doc/kxr-console)
install(FILES ${packaging}/debian/copyright DESTINATION ${doc})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9n -c ${packaging}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${packaging}/debian/changelog
    VERBATIM)
add_custom_target(kxr_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc})

set(CPACK_PACKAGE_NAME kxr-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KXR console team")
set(CPACK_PACKAGE_CONTACT "${KXR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test console for the KXR control keyboard")
# The synopsis above, then the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop console for the technicians who test a KXR control keyboard: it
finds the keyboard on the serial ports by itself, sends it commands from a
clickable list, a key selector and a typed-command box, shows the traffic in a
colour log, and reads the keyboard's firmware version and serial number.
.
Beside it, kxr-check runs the same test from the command line for production
lines and scripts (a report, JSON, a CSV record) and tells what keeps a port
from the console (--doctor); kxr-sim emulates the keyboard on a
pseudo-terminal, for trying the console without one.")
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
