# The part of the installation whose place depends on the prefix and on who installs, run by
# `cmake --install`. Under the prefix /usr (a distribution's layout, and the Debian package)
# the terminfo entry goes into the distribution's database and the zsh completion among the
# vendors'; under any other prefix they go where a local installation puts them: the system's
# database that tic writes to, and the prefix's site-functions. Installing as root or into a
# DESTDIR, the entry is compiled into that database; as another user into ~/.terminfo, which
# ncurses reads first.
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
    set(terminfo_dir /usr/share/terminfo)
    set(zsh_dir /usr/share/zsh/vendor-completions)
    file(INSTALL DESTINATION /usr/share/lintian/overrides TYPE FILE
         FILES "${KESTREL_SOURCE_DIR}/packaging/lintian-overrides" RENAME kestrel)
    # A stripped program of a package keeps no compiler notes either.
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                                "$ENV{DESTDIR}/usr/bin/kestrel")
    endif()
else()
    set(terminfo_dir "${KESTREL_SYSTEM_TERMINFO}")
    set(zsh_dir "${prefix}/share/zsh/site-functions")
endif()
file(INSTALL DESTINATION "${zsh_dir}" TYPE FILE
     FILES "${KESTREL_SOURCE_DIR}/packaging/completions/_kestrel")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    set(database "$ENV{DESTDIR}${terminfo_dir}")
elseif(uid STREQUAL "0")
    set(database "${terminfo_dir}")
elseif(NOT "$ENV{HOME}" STREQUAL "")
    set(database "$ENV{HOME}/.terminfo")
else()
    message(FATAL_ERROR "kestrel: HOME is not set, so there is no ~/.terminfo for the entry")
endif()
file(MAKE_DIRECTORY "${database}")
execute_process(COMMAND tic -x -o "${database}" "${KESTREL_TERMINFO_SOURCE}"
                RESULT_VARIABLE tic_status ERROR_VARIABLE tic_errors)
if(NOT tic_status EQUAL 0)
    message(FATAL_ERROR "kestrel: tic -x -o ${database} failed: ${tic_errors}")
endif()
# The entry lies under its first letter, or under that letter's hex code on some systems.
foreach(entry "${database}/k/kestrel" "${database}/6b/kestrel")
    if(EXISTS "${entry}")
        message(STATUS "Installing: ${entry} (tic -x)")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
    endif()
endforeach()
