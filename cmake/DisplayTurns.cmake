# Read by ctest after the discovered tests. Where the sanitizer job names the tests that take
# turns on its shared displays (QUILLMARSH_DISPLAY_TESTS, a file with one name per line), each of
# them also asks for QUILLMARSH_DISPLAY_SHARE slots of a display, in a group of its own (ctest adds
# the groups given to a test; the test runs on the display of its last, tests/helpers/TestMain.cpp):
# so large a share that a display holds only a few of them at once, one running and the next
# waiting for it, and the other jobs go to tests that never need a display instead of to more
# tests waiting for one. Names of tests that no longer exist are ignored.
if(DEFINED ENV{QUILLMARSH_DISPLAY_TESTS} AND EXISTS "$ENV{QUILLMARSH_DISPLAY_TESTS}")
    set(quillmarsh_display_share 1)
    if("$ENV{QUILLMARSH_DISPLAY_SHARE}" MATCHES "^[1-9][0-9]*$")
        set(quillmarsh_display_share "$ENV{QUILLMARSH_DISPLAY_SHARE}")
    endif()
    file(STRINGS "$ENV{QUILLMARSH_DISPLAY_TESTS}" quillmarsh_display_tests)
    foreach(quillmarsh_test IN LISTS quillmarsh_display_tests)
        set_tests_properties("${quillmarsh_test}" PROPERTIES RESOURCE_GROUPS "displays:${quillmarsh_display_share}")
    endforeach()
endif()
