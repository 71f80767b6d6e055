# Plovex's own LV2 client, built from Debian's LV2 headers and the plug-in's shared
# code. One binary holds the plug-in and its X11 window; a program run at build
# time writes the bundle's Turtle (manifest, plug-in, window, presets) from the
# product's own parameter and preset tables. The bundle sits where the framework's
# wrapper put it: Plovex_artefacts/<config>/LV2/Plovex.lv2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLOVEX_LV2_HEADERS REQUIRED IMPORTED_TARGET lv2)

set(plovex_lv2_dir "${PROJECT_SOURCE_DIR}/source/lv2")

# The port table and its unit conversions: the plug-in, the window, the Turtle
# writer and the tests share them.
add_library(plovex_lv2_ports STATIC "${plovex_lv2_dir}/PlovexPorts.cpp")
plovex_link_shared_code(plovex_lv2_ports)
target_include_directories(plovex_lv2_ports PUBLIC "${PROJECT_SOURCE_DIR}/source")
target_compile_options(plovex_lv2_ports PRIVATE ${PLOVEX_WARNINGS})
target_link_libraries(plovex_lv2_ports PRIVATE juce::juce_recommended_config_flags)
target_compile_options(plovex_lv2_ports PRIVATE ${PLOVEX_LTO_OBJECTS})

add_executable(plovex_lv2_turtle
    "${PROJECT_SOURCE_DIR}/tools/lv2-turtle/BundleTurtle.cpp"
    "${PROJECT_SOURCE_DIR}/tools/lv2-turtle/Main.cpp")
plovex_link_shared_code(plovex_lv2_turtle)
target_compile_options(plovex_lv2_turtle PRIVATE ${PLOVEX_WARNINGS})
target_link_libraries(plovex_lv2_turtle PRIVATE plovex_lv2_ports)

add_library(Plovex_LV2 MODULE
    "${plovex_lv2_dir}/HostDrivenMessageLoop.cpp"
    "${plovex_lv2_dir}/Lv2Entry.cpp"
    "${plovex_lv2_dir}/Lv2Plugin.cpp"
    "${plovex_lv2_dir}/Lv2Ui.cpp"
    "${plovex_lv2_dir}/SlotMessages.cpp")
plovex_link_shared_code(Plovex_LV2)
target_compile_options(Plovex_LV2 PRIVATE ${PLOVEX_WARNINGS})
target_link_libraries(Plovex_LV2 PRIVATE plovex_lv2_ports PkgConfig::PLOVEX_LV2_HEADERS)
plovex_optimise_at_link(Plovex_LV2)
plovex_precompile_framework(Plovex_LV2 ${PLOVEX_FRAMEWORK_HEADER})
# Only the two LV2 entry points leave the binary: a host that loads other plug-ins
# built on the framework never mixes their copies with ours.
target_link_options(Plovex_LV2 PRIVATE "-Wl,--version-script=${plovex_lv2_dir}/exports.map")
# Everything the binary needs is linked in (a sanitizer tree leaves its runtime to
# the program that loads the binary).
if(NOT PLOVEX_BUILD_FUZZERS)
    target_link_options(Plovex_LV2 PRIVATE "-Wl,--no-undefined")
endif()
set_target_properties(Plovex_LV2 PROPERTIES
    OUTPUT_NAME Plovex
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${plovex_lv2_dir}/exports.map"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Plovex_artefacts/$<CONFIG>/LV2/Plovex.lv2")

# The Turtle is written whenever the writer (and so the product's tables) changed.
set(plovex_lv2_bundle "${CMAKE_BINARY_DIR}/Plovex_artefacts/$<CONFIG>/LV2/Plovex.lv2")
add_custom_command(
    OUTPUT "${plovex_lv2_bundle}/manifest.ttl" "${plovex_lv2_bundle}/plovex.ttl"
           "${plovex_lv2_bundle}/ui.ttl" "${plovex_lv2_bundle}/presets.ttl"
    # The framework's wrapper described the plug-in in dsp.ttl: a build tree that
    # built it once must not keep it in the bundle.
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${plovex_lv2_bundle}/dsp.ttl"
    COMMAND plovex_lv2_turtle "${plovex_lv2_bundle}" "$<TARGET_FILE_NAME:Plovex_LV2>"
    DEPENDS plovex_lv2_turtle
    COMMENT "Writing the LV2 bundle's Turtle"
    VERBATIM)
add_custom_target(Plovex_LV2_turtle
    DEPENDS "${plovex_lv2_bundle}/manifest.ttl" "${plovex_lv2_bundle}/plovex.ttl"
            "${plovex_lv2_bundle}/ui.ttl" "${plovex_lv2_bundle}/presets.ttl")
add_dependencies(Plovex_LV2 Plovex_LV2_turtle)
