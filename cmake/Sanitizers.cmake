# The sanitizer build: every target (the framework's modules included) with AddressSanitizer
# and UndefinedBehaviorSanitizer, stopping at the first finding; with the fuzzers, coverage
# for libFuzzer as well, so the tests and the fuzz targets share one build.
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
if(QUILLMARSH_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
