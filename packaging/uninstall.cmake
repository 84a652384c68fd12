# `make uninstall`: removes the files that the last installation from this build folder laid
# out, as its install_manifest.txt lists them (the terminfo entry among them), and the folders
# of kestrel's own that are left empty: its documents' and the terminfo entry's letter.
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
    get_filename_component(folder "${file}" DIRECTORY)
    if(folder MATCHES "/doc/kestrel$|terminfo/[^/]+$" AND IS_DIRECTORY "${folder}")
        file(GLOB left "${folder}/*" "${folder}/.*")
        if(NOT left)
            file(REMOVE_RECURSE "${folder}")
        endif()
    endif()
endforeach()
file(REMOVE "${MANIFEST}")
