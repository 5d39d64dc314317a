# Precompiled headers: nearly every source includes some of the framework's headers, and parsing
# them again in each file was most of a clean build. The framework's own module sources (added to
# a target by its modules) set up their module before its header and so keep compiling plainly.
# QUILLMARSH_PRECOMPILED_HEADERS=OFF compiles every file on its own, to check that each includes
# what it uses.
option(QUILLMARSH_PRECOMPILED_HEADERS "Precompile the framework's headers (and GoogleTest's for the tests)" ON)

# Clang's driver finds the .pch beside the header it is given with -include, as GCC finds its .gch.
# Given so, rather than in CMake's "-Xclang -include -Xclang <header>" form, the header's path is
# one ccache makes relative to the clone (cached-compile.sh), and a clone elsewhere compiles with
# the same command line.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

file(GLOB quillmarsh_framework_module_sources
    "${JUCE_MODULES_DIR}/*/*.cpp"
    "${JUCE_MODULES_DIR}/*/*.c")

# The framework headers the product's code uses, as one precompiled header for the target.
function(quillmarsh_precompile_framework target)
    if(NOT QUILLMARSH_PRECOMPILED_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE
        <juce_audio_utils/juce_audio_utils.h>
        <juce_dsp/juce_dsp.h>
        ${ARGN})
    # Clang stamps its precompiled header with the generated header's time, which a fresh build
    # folder renews: without the stamp the header comes out the same and the compiler cache hits.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    set_source_files_properties(${quillmarsh_framework_module_sources}
        TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    # They ask the framework's header for its X11 declarations, which the shared header leaves out.
    set_source_files_properties("${PROJECT_SOURCE_DIR}/Source/platform/X11QueueWake.cpp"
        "${PROJECT_SOURCE_DIR}/Source/platform/X11PressTimes.cpp"
        "${PROJECT_SOURCE_DIR}/Source/platform/X11Focus.cpp"
        "${PROJECT_SOURCE_DIR}/Source/platform/X11PressWatch.cpp"
        "${PROJECT_SOURCE_DIR}/Source/platform/X11Display.cpp"
        TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
