# Installing kestrel: the program, its terminfo entry, the manual page, the desktop entry and
# icon, the shell completions and the documents; `make uninstall` takes away what was put in
# place, and `make package` makes a Debian package of the same files with CPack.
include(GNUInstallDirs)

# `make install` builds only what it installs (the Makefile names those targets), not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(KESTREL_DATA_DIR ${CMAKE_BINARY_DIR}/install-data)
set(KESTREL_DATA_FILES)

# The manual page, written in scdoc and turned into roff (compressed, as man pages are kept).
find_program(KESTREL_SCDOC scdoc)
set(KESTREL_MAN_SOURCE ${CMAKE_SOURCE_DIR}/doc/kestrel.1.scd)
if(KESTREL_SCDOC)
    add_custom_command(
        OUTPUT ${KESTREL_DATA_DIR}/kestrel.1 ${KESTREL_DATA_DIR}/kestrel.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_DATA_DIR}
        COMMAND sh -c "\"$0\" < \"$1\" > \"$2\" && gzip -9nc < \"$2\" > \"$2.gz\""
                ${KESTREL_SCDOC} ${KESTREL_MAN_SOURCE} ${KESTREL_DATA_DIR}/kestrel.1
        DEPENDS ${KESTREL_MAN_SOURCE}
        COMMENT "Writing the manual page kestrel(1)"
        VERBATIM)
    list(APPEND KESTREL_DATA_FILES ${KESTREL_DATA_DIR}/kestrel.1.gz)
    install(FILES ${KESTREL_DATA_DIR}/kestrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(WARNING "scdoc not found: the manual page is neither built nor installed")
endif()

# The icon, drawn from the screen font: an SVG for any size and PNGs of the usual sizes.
set(KESTREL_ICON_SIZES 32 64 128 256)
add_executable(kestrel_icon tools/kestrel_icon.cpp)
target_link_libraries(kestrel_icon PRIVATE kestrel_ui PNG::PNG)
set(icon_outputs ${KESTREL_DATA_DIR}/kestrel.svg)
set(icon_arguments)
foreach(size ${KESTREL_ICON_SIZES})
    list(APPEND icon_outputs ${KESTREL_DATA_DIR}/kestrel-${size}.png)
    list(APPEND icon_arguments ${size} ${KESTREL_DATA_DIR}/kestrel-${size}.png)
    install(FILES ${KESTREL_DATA_DIR}/kestrel-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kestrel.png)
endforeach()
add_custom_command(
    OUTPUT ${icon_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_DATA_DIR}
    COMMAND kestrel_icon ${KESTREL_DATA_DIR}/kestrel.svg ${icon_arguments}
    DEPENDS kestrel_icon
    COMMENT "Drawing the icon"
    VERBATIM)
list(APPEND KESTREL_DATA_FILES ${icon_outputs})
install(FILES ${KESTREL_DATA_DIR}/kestrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The change log of the package, as Debian keeps it.
string(TIMESTAMP KESTREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(KESTREL_PACKAGE_MAINTAINER "kestrel developers <kestrel@example.org>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")
configure_file(packaging/changelog.in ${KESTREL_DATA_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${KESTREL_DATA_DIR}/changelog.gz
    COMMAND sh -c "gzip -9nc < \"$0\" > \"$0.gz\"" ${KESTREL_DATA_DIR}/changelog
    DEPENDS ${KESTREL_DATA_DIR}/changelog
    VERBATIM)
list(APPEND KESTREL_DATA_FILES ${KESTREL_DATA_DIR}/changelog.gz)

add_custom_target(kestrel_data ALL DEPENDS ${KESTREL_DATA_FILES})

install(TARGETS kestrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# kestrel's modules, where the program looks for them (KESTREL_MODULE_DIR): shared objects,
# not programs.
install(TARGETS ${KESTREL_MODULES} LIBRARY DESTINATION ${KESTREL_INSTALL_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES packaging/kestrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/completions/kestrel.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kestrel)
install(FILES README.md packaging/copyright ${KESTREL_DATA_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Where the terminfo entry goes depends on who installs and where (see install_by_prefix.cmake):
# the system's own database is the one tic writes to.
execute_process(COMMAND env -u TERMINFO HOME=/nonexistent tic -D
                OUTPUT_VARIABLE tic_databases ERROR_QUIET)
string(REGEX MATCH "^[^\n]+" KESTREL_SYSTEM_TERMINFO "${tic_databases}")
if(NOT KESTREL_SYSTEM_TERMINFO)
    set(KESTREL_SYSTEM_TERMINFO /etc/terminfo)
endif()
# The entry installed under kestrel's name alone: z100bw, h19 and vt52 are names of the system's
# own entries, which kestrel gives its programs its entry for, but which an installation must
# not replace for everyone.
string(REGEX REPLACE "\nkestrel\\|[^\n]*\\|([^|\n]+,)\n" "\nkestrel|\\1\n"
       KESTREL_INSTALL_TERMINFO_TEXT "${KESTREL_TERMINFO_TEXT}")
if(KESTREL_INSTALL_TERMINFO_TEXT STREQUAL KESTREL_TERMINFO_TEXT)
    message(FATAL_ERROR "the names line of ${KESTREL_TERMINFO} is not 'kestrel|...|description,'")
endif()
file(WRITE ${KESTREL_DATA_DIR}/kestrel.terminfo "${KESTREL_INSTALL_TERMINFO_TEXT}")
install(CODE "
    set(KESTREL_TERMINFO_SOURCE \"${KESTREL_DATA_DIR}/kestrel.terminfo\")
    set(KESTREL_SYSTEM_TERMINFO \"${KESTREL_SYSTEM_TERMINFO}\")
    set(KESTREL_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
    include(\"${CMAKE_SOURCE_DIR}/packaging/install_by_prefix.cmake\")")

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${CMAKE_SOURCE_DIR}/packaging/uninstall.cmake
    VERBATIM)

# The Debian package: the files above under /usr, depending on the packages of the shared
# libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KESTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VT52/Z19 and Tektronix 4010 terminal with file transfer")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "kestrel is the terminal program of a Zenith Z-100 under MS-DOS, run on a\n"
    "machine of its own that wires the Z-100's serial ports to serial devices,\n"
    "programs on a pty, and TCP or telnet hosts.\n"
    "\n"
    "It has a VT52/Z19 console with a status line, Tektronix 4010 graphics drawn\n"
    "in a window or as sixel or braille on a terminal, ASCII, Xmodem and\n"
    "Intel-hex file transfer, function-key messages with automatic logon, a setup\n"
    "screen, a control-code filter and a recording of received text. kestrel\n"
    "render draws pictures of the screen from a file of received bytes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR under the package's prefix, so that the install code sees /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
