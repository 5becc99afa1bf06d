# tarnwick_add_test(<name> COMMAND <cmd...> [LABELS <labels...>])
# Every test runs on Qt's offscreen platform and in its own scratch working
# directory, so no test needs a display and none reads or writes the
# developer's "Tarnwick.ini".
function(tarnwick_add_test name)
    cmake_parse_arguments(ARG "" "" "COMMAND;LABELS" ${ARGN})
    if(NOT ARG_COMMAND)
        set(ARG_COMMAND ${name})
    endif()
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        # A program of the build runs through the emulator (Wine); CMake
        # adds it only to a command that names the target itself.
        list(GET ARG_COMMAND 0 first)
        if(first MATCHES "^\\$<TARGET_FILE:")
            list(PREPEND ARG_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR})
        endif()
    endif()
    set(workdir ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
    file(MAKE_DIRECTORY ${workdir})
    add_test(NAME ${name} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${workdir})
    set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
    if(CMAKE_CROSSCOMPILING)
        # Under Wine: Qt's DLLs and plugins from the cross build's sysroot,
        # none of Wine's own chatter.
        # The compiler's runtime DLLs, which Qt's DLLs load.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
            OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(gccdir "${libgcc}" DIRECTORY)
        set(winepath "${TARNWICK_WIN_SYSROOT}/qt6/bin\\;${gccdir}\\;/usr/x86_64-w64-mingw32/lib")
        # Wine keeps QT_* variables from Windows programs and passes them on
        # only as WINEQT_*: the offscreen platform goes that way.
        list(APPEND env "WINEPATH=${winepath}" "WINEDEBUG=-all"
            "QT_PLUGIN_PATH=${TARNWICK_WIN_SYSROOT}/qt6/plugins" "WINEQT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# tarnwick_test_executable(<name> SOURCES <files...> LIBS <targets...>)
# Builds a test program and registers it under the same name.
function(tarnwick_test_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    tarnwick_add_test(${name} COMMAND $<TARGET_FILE:${name}>)
endfunction()
