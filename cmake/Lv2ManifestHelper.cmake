# JUCE writes the LV2 bundle's Turtle files by loading the freshly built plug-in once.
# We provide that helper ourselves so the run happens under a throw-away home folder:
# the plug-in then never reads or writes the user's settings or presets at build time,
# and the program list it writes comes from the compiled-in factory presets only.
add_executable(juce_lv2_helper "${CMAKE_CURRENT_LIST_DIR}/../tools/lv2_manifest_helper.cpp")
target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS})
