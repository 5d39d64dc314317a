# Compile units of several source files each. Most of a file's compile time is the framework's
# headers (GCC's precompiled header alone takes some two seconds to load, whatever the file holds)
# and the framework's inline code it uses; a unit reads and compiles those once for all its files.
# A unit's files therefore need names no other file of the unit uses at file scope.
# The units are written here rather than by CMake's unity builds, whose units include each file by
# its full path: those differ from clone to clone, and a fresh clone then missed the compiler cache
# for every unit. These name each file from `base_dir`, which the target must have among its
# include folders.
#
# quillmarsh_units(OUT_VAR NAME BASE_DIR BATCH SOURCES...) writes the units of the .cpp files among
# SOURCES, up to BATCH files each, in the order given, and sets OUT_VAR to them.
function(quillmarsh_units out_var name base_dir batch)
    set(units "")
    set(content "")
    set(in_unit 0)
    list(FILTER ARGN INCLUDE REGEX "\\.cpp$")
    list(LENGTH ARGN remaining)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative "${base_dir}" "${source}")
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR in_unit "${in_unit} + 1")
        math(EXPR remaining "${remaining} - 1")
        if(in_unit EQUAL batch OR remaining EQUAL 0)
            list(LENGTH units number)
            set(unit "${CMAKE_CURRENT_BINARY_DIR}/units/${name}_${number}.cpp")
            # Written only when its list changes, so a configure run rebuilds nothing.
            file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}")
            list(APPEND units "${unit}")
            set(content "")
            set(in_unit 0)
        endif()
    endforeach()
    set(${out_var} ${units} PARENT_SCOPE)
endfunction()
