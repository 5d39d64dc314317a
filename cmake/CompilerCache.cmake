# Use ccache when it is installed: JUCE's modules dominate a clean build. The launcher script
# (cached-compile.sh) makes a clone in another folder hit what this one compiled.
find_program(QUILLMARSH_CCACHE ccache)
if(QUILLMARSH_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/cached-compile.sh" "${CMAKE_SOURCE_DIR}")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# The framework's core file expands __DATE__ and __TIME__ (for a compile date nothing here asks
# for), so its preprocessed text changed every second and the cache never served it when it
# hashed that text. Given fixed ones, it does.
function(quillmarsh_fixed_framework_date target)
    set_property(SOURCE "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_DEFINITIONS [[__DATE__="Jan  1 2000"]] [[__TIME__="00:00:00"]])
    set_property(SOURCE "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_OPTIONS -Wno-builtin-macro-redefined)
endfunction()
