# The sanitizer build: every target (the framework's modules included) with AddressSanitizer
# and UndefinedBehaviorSanitizer, stopping at the first finding; with the fuzzers, coverage
# for libFuzzer as well, so the tests and the fuzz targets share one build.

# libFuzzer's coverage only where the fuzz targets go: our code and the framework's modules that
# read text, hold value trees and restore a processor's state. In the modules that draw, play
# audio or filter it, the coverage guided no fuzzer, yet it made their compile a fifth longer and
# every test that draws slower.
function(quillmarsh_fuzz_coverage_only_where_read target)
    if(NOT QUILLMARSH_BUILD_FUZZERS)
        return()
    endif()
    set(read_modules juce_core juce_data_structures juce_audio_processors)
    set(elsewhere "")
    foreach(source IN LISTS ARGN)
        get_filename_component(module_dir "${source}" DIRECTORY)
        get_filename_component(module "${module_dir}" NAME)
        if(NOT module IN_LIST read_modules)
            list(APPEND elsewhere "${source}")
        endif()
    endforeach()
    set_source_files_properties(${elsewhere} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endfunction()

if(NOT QUILLMARSH_SANITIZE)
    if(QUILLMARSH_BUILD_FUZZERS)
        message(FATAL_ERROR "QUILLMARSH_BUILD_FUZZERS needs QUILLMARSH_SANITIZE")
    endif()
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The sanitizer build needs Clang (for libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
endif()

set(QUILLMARSH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# Optimised a little so the whole suite runs in CI's time; line tables are enough for reports.
add_compile_options(${QUILLMARSH_SANITIZER_FLAGS} -O1 -gline-tables-only)
add_link_options(${QUILLMARSH_SANITIZER_FLAGS})
# The programs link at a fixed address: as position-independent executables the sanitizers'
# tables needed some 840,000 relocations at every start, a fifth of a short test's time, and the
# suite starts the test program (and its child processes) over a thousand times.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
if(QUILLMARSH_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
