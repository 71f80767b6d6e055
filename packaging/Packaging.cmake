# What the Debian package holds, as install rules of the component "plovex":
# scripts/package.sh stages them with
#   cmake --install <build> --component plovex --prefix /usr
# and makes the package from the staged tree. The paths are relative to the
# prefix, so the same rules also install below /usr/local.
#
# plovex-render's manual page is made at build time from its own --help and
# --version by Debian's help2man (scripts/setup.sh installs it); the package
# script compresses the pages.
set(plovex_packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(plovex_doc_dir "share/doc/plovex")
set(plovex_artefacts "${CMAKE_BINARY_DIR}/Plovex_artefacts/$<CONFIG>")

find_program(PLOVEX_HELP2MAN help2man)
if(PLOVEX_HELP2MAN)
    # The page's date is the last commit's (as the package's is), so that the
    # same sources make the same page.
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(plovex_source_date "$ENV{SOURCE_DATE_EPOCH}")
    else()
        execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE plovex_source_date OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE plovex_git_result ERROR_QUIET)
        if(NOT plovex_git_result EQUAL 0)
            set(plovex_source_date 0)
        endif()
    endif()

    set(plovex_render_man_page "${CMAKE_BINARY_DIR}/man/plovex-render.1")
    add_custom_command(
        OUTPUT "${plovex_render_man_page}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${plovex_source_date}" LC_ALL=C.UTF-8
                "${PLOVEX_HELP2MAN}" --no-info --no-discard-stderr --section=1
                "--name=render audio files through the Plovex compressor"
                "--include=${plovex_packaging_dir}/plovex-render.h2m"
                "--output=${plovex_render_man_page}"
                "$<TARGET_FILE:plovex-render>"
        DEPENDS plovex-render "${plovex_packaging_dir}/plovex-render.h2m"
        COMMENT "Writing plovex-render's manual page from its help text"
        VERBATIM)
    add_custom_target(plovex_render_man_page ALL DEPENDS "${plovex_render_man_page}")
    install(FILES "${plovex_render_man_page}" DESTINATION share/man/man1 COMPONENT plovex)
else()
    message(STATUS "help2man is missing: plovex-render's manual page is not made (scripts/setup.sh installs it)")
endif()

# The plug-ins, whole bundles, where every host looks for them.
install(DIRECTORY "${plovex_artefacts}/VST3/Plovex.vst3" DESTINATION lib/vst3 COMPONENT plovex)
install(DIRECTORY "${plovex_artefacts}/LV2/Plovex.lv2" DESTINATION lib/lv2 COMPONENT plovex)

# The programs, and the Standalone's page, desktop entry, icons and AppStream data.
install(PROGRAMS "$<TARGET_FILE:Plovex_Standalone>" DESTINATION bin COMPONENT plovex)
install(PROGRAMS "$<TARGET_FILE:plovex-render>" DESTINATION bin COMPONENT plovex)
install(FILES "${plovex_packaging_dir}/Plovex.1" DESTINATION share/man/man1 COMPONENT plovex)
install(FILES "${plovex_packaging_dir}/com.quillmere.plovex.desktop" DESTINATION share/applications COMPONENT plovex)
install(FILES "${plovex_packaging_dir}/com.quillmere.plovex.metainfo.xml" DESTINATION share/metainfo COMPONENT plovex)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/desktop/icons/hicolor" DESTINATION share/icons COMPONENT plovex)

# The user manual, where "Open Manual..." looks after the user's own copy
# (source/gui/ManualOpener.h: the package's /usr/share/doc/plovex, a local
# install's /usr/local/share/doc/plovex), and the licences of everything in the
# binaries. The package script adds the changelog.
install(FILES "${PROJECT_SOURCE_DIR}/docs/Plovex.pdf" "${plovex_packaging_dir}/debian/copyright"
        DESTINATION "${plovex_doc_dir}" COMPONENT plovex)
