# Every test's name is one word: run as `cmake -P` with CTEST and BUILD_DIR set. ctest keeps each
# test's last duration as "name runs seconds" and reads the name up to the first space, so a test
# whose name holds one never finds its duration and starts last, whatever it costs.
cmake_minimum_required(VERSION 3.22)

execute_process(COMMAND "${CTEST}" -N WORKING_DIRECTORY "${BUILD_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest -N failed in ${BUILD_DIR}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(faults "")
foreach(line IN LISTS lines)
    if(line MATCHES "^ *Test +#[0-9]+: (.*)$")
        set(name "${CMAKE_MATCH_1}")
        math(EXPR count "${count} + 1")
        if(name MATCHES "[ \t]")
            list(APPEND faults "${name}")
        endif()
    endif()
endforeach()

if(count EQUAL 0)
    message(FATAL_ERROR "ctest -N listed no tests in ${BUILD_DIR}")
endif()
if(faults)
    list(LENGTH faults n)
    list(JOIN faults "\n  " shown)
    message(FATAL_ERROR "${n} of ${count} test names hold a space:\n  ${shown}")
endif()
message(STATUS "${count} test names, none with a space")
