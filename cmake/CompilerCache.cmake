# Use ccache when it is installed: JUCE's modules dominate a clean build. The launcher script
# (cached-compile.sh) makes a clone in another folder hit what this one compiled.
find_program(QUILLMARSH_CCACHE ccache)
if(QUILLMARSH_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/cached-compile.sh" "${CMAKE_SOURCE_DIR}")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
