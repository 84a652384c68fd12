# `make uninstall`: removes the files that the last installation from this build folder laid
# out, as its install_manifest.txt lists them (the terminfo entry among them).
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "kestrel: nothing to uninstall: ${MANIFEST} does not exist; it is "
                        "written by make install")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file ${installed})
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
    else()
        message(STATUS "Already gone: ${file}")
    endif()
endforeach()
file(REMOVE "${MANIFEST}")
