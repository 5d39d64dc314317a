# Read by ctest after the discovered tests. Where the sanitizer job names the tests that take
# turns on its one shared display (QUILLMARSH_DISPLAY_TESTS, a file with one name per line), each
# of them also asks for a slot of "displayturns". The job's resource file has a few: one such
# test runs while the next ones wait for the display, and the other jobs go to tests that never
# need it instead of to more tests waiting for it. Names of tests that no longer exist are ignored.
if(DEFINED ENV{QUILLMARSH_DISPLAY_TESTS} AND EXISTS "$ENV{QUILLMARSH_DISPLAY_TESTS}")
    file(STRINGS "$ENV{QUILLMARSH_DISPLAY_TESTS}" quillmarsh_display_tests)
    foreach(quillmarsh_test IN LISTS quillmarsh_display_tests)
        set_tests_properties("${quillmarsh_test}" PROPERTIES RESOURCE_GROUPS "displays:1,displayturns:1")
    endforeach()
endif()
