# What kestrel's executable exports to its modules: the symbols of kestrel's own (in its
# namespace) that the modules use and do not define. Writes OUT.list, the linker's dynamic
# list of them, and OUT.rsp, the compiler's options that make the executable link the pieces
# of its libraries that define them.
#   cmake -DNM=nm -DOUT=prefix -DMODULES="a.so;b.so" -P module-exports.cmake
set(symbols)
foreach(module ${MODULES})
    execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${module}
                    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} cannot read ${module}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    foreach(line ${lines})
        string(REGEX REPLACE " .*" "" symbol "${line}")
        if(symbol MATCHES "^_Z.*7kestrel")
            list(APPEND symbols ${symbol})
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
set(dynamic_list "{\n")
set(options "")
foreach(symbol ${symbols})
    string(APPEND dynamic_list "    ${symbol};\n")
    string(APPEND options "-Wl,--undefined=${symbol}\n")
endforeach()
string(APPEND dynamic_list "};\n")
file(WRITE ${OUT}.list "${dynamic_list}")
file(WRITE ${OUT}.rsp "${options}")
