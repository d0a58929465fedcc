# Helpers for the project's own targets.

# qv_add_module(NAME SOURCES ... DEPENDS ...)
# One static library per module; its public headers are included as <qv_x/qv_x.h>.
function(qv_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/modules")
    target_link_libraries(${name} PUBLIC qv_juce ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS}
        juce::juce_recommended_warning_flags)
    set_target_properties(${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE CXX_VISIBILITY_PRESET hidden)
endfunction()

# qv_add_test(NAME [DISPLAY] SOURCES ... LIBS ...)
# A GoogleTest program run by CTest, with the project's test main (JUCE initialised,
# HOME pointed at a fresh temporary folder). DISPLAY runs it under its own X server
# (xvfb-run -a), for tests that open windows and drive them with mouse and key events.
function(qv_add_test name)
    cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT QV_BUILD_TESTS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qv_test_main ${ARG_LIBS})
    if(ARG_DISPLAY)
        find_program(QV_XVFB_RUN xvfb-run REQUIRED)
        set(server "-screen 0 1280x1024x24")
        if(QV_SANITIZE STREQUAL "thread")
            # No shared-memory images: ThreadSanitizer keeps what it knew of an address when a
            # segment is attached over the stack of a thread that has ended, and took the
            # window's pixel writes there for a race with that thread.
            string(APPEND server " -extension MIT-SHM")
        endif()
        add_test(NAME ${name} COMMAND "${QV_XVFB_RUN}" -a -s "${server}" $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${QV_TEST_TIMING_FACTOR}")
    set(environment "QV_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "QV_TEST_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
        ${QV_SANITIZER_TEST_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# qv_add_benchmark(NAME SOURCES ... LIBS ...): built by scripts/test, never run by it.
function(qv_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT QV_BUILD_BENCHMARKS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark qv_juce ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/benchmarks")
endfunction()

# qv_add_product_library(NAME SOURCES ... DEPENDS ...)
# One static library per part of the product under Brisquel/; headers are included
# from the repository root, e.g. <Brisquel/parameters/AnalysableParameter.h>.
function(qv_add_product_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC qv_juce ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS}
        juce::juce_recommended_warning_flags)
    set_target_properties(${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE CXX_VISIBILITY_PRESET hidden)
endfunction()
