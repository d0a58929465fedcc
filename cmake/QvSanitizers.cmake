# Sanitizer builds: QV_SANITIZE=address (AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, any undefined behaviour fatal) or QV_SANITIZE=thread
# (ThreadSanitizer). Everything the project compiles, JUCE included, is instrumented; each
# kind lives in its own build folder (scripts/test --sanitize address|thread).
set(QV_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
set_property(CACHE QV_SANITIZE PROPERTY STRINGS "" address thread)

# How much slower the tests run in this build: waits and CTest time limits are multiplied by it.
set(QV_TEST_TIMING_FACTOR 1)

if(QV_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    set(QV_TEST_TIMING_FACTOR 3)
elseif(QV_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    set(QV_TEST_TIMING_FACTOR 5)
elseif(NOT QV_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QV_SANITIZE must be empty, address or thread, not '${QV_SANITIZE}'")
endif()
if(QV_SANITIZE)
    # Every test program links JUCE and the product statically with full debug information
    # (for the sanitizers' stack traces); compressed, the address build's programs take about
    # a third less disk (12 GB instead of 15 for the whole folder).
    add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# The sanitizer runtimes' settings for every test, with the project's suppression files
# (tests/sanitizers/, each entry explained there).
# intercept_tls_get_addr=0: the runtime's own record of each thread's dynamic TLS blocks (the
# thread_locals of a loaded plug-in) guesses a block's bounds from the 16 bytes before it,
# which this C library does not lay out as it expects. When a block landed just past a page's
# first 16 bytes, the guess gave a range from near address 0, and the leak checker's tracer
# crashed scanning it at the exit ("Tracer caught signal 11: addr=0x600"). Those blocks are
# heap blocks the C library's thread vector points to, so the leak check still finds what
# they hold.
set(QV_SANITIZER_TEST_ENVIRONMENT "")
if(QV_SANITIZE STREQUAL "address")
    set(QV_SANITIZER_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/asan.supp"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(QV_SANITIZE STREQUAL "thread")
    set(QV_SANITIZER_TEST_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:print_suppressions=0:second_deadlock_stack=1")
endif()

# The same settings for the programs the build itself runs (model and resource writers) and
# for running a test program by hand: ". build-asan/sanitizer-environment.sh".
if(QV_SANITIZE)
    set(exports "# Written by CMake (cmake/QvSanitizers.cmake).\n")
    foreach(setting ${QV_SANITIZER_TEST_ENVIRONMENT})
        string(REGEX REPLACE "^([A-Z_]+)=(.*)$" "export \\1='\\2'" line "${setting}")
        string(APPEND exports "${line}\n")
    endforeach()
    file(WRITE "${CMAKE_BINARY_DIR}/sanitizer-environment.sh" "${exports}")
endif()

# GCC's target_clones makes an ifunc resolver per function, which the dynamic loader runs
# during relocation, before the ThreadSanitizer runtime is initialised; an instrumented
# resolver crashes there. In a ThreadSanitizer build the sources that use target_clones are
# therefore compiled without thread instrumentation (they are single-threaded number
# crunching). Found by reading the sources when CMake configures; scripts/test configures
# every time, so a file that gains target_clones is picked up.
function(qv_exclude_target_clones_from_tsan)
    if(NOT QV_SANITIZE STREQUAL "thread")
        return()
    endif()
    qv_collect_targets(targets "${CMAKE_SOURCE_DIR}")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        foreach(source ${sources})
            if(NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
                continue()
            endif()
            if(IS_ABSOLUTE "${source}")
                set(path "${source}")
            else()
                set(path "${dir}/${source}")
            endif()
            if(EXISTS "${path}")
                file(STRINGS "${path}" uses REGEX "target_clones" LIMIT_COUNT 1)
                if(uses)
                    set_property(SOURCE "${path}" DIRECTORY "${dir}" APPEND PROPERTY
                        COMPILE_OPTIONS -fno-sanitize=thread)
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

function(qv_collect_targets out dir)
    get_property(here DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        qv_collect_targets(below "${sub}")
        list(APPEND here ${below})
    endforeach()
    set(${out} ${here} PARENT_SCOPE)
endfunction()
