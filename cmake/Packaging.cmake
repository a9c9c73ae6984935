# Packages of the client: the Windows installer (target `installer`, NSIS) and the
# Debian package (target `deb`). Test builds (not the sanitizer build) make them with
# every build, since the packaging tests inspect them.
set(QUILL_PACKAGE_IN_ALL "")
if(QUILLVANE_BUILD_TESTS AND NOT QUILLVANE_SANITIZE)
    set(QUILL_PACKAGE_IN_ALL ALL)
endif()

if(WIN32)
    find_program(QUILL_MAKENSIS makensis)
    if(NOT QUILL_MAKENSIS)
        message(STATUS "makensis not found (Debian package nsis): no installer target")
        return()
    endif()
    set(QUILL_INSTALLER "${CMAKE_BINARY_DIR}/quillvane-${PROJECT_VERSION}-windows-x64.exe")
    set(stage "${CMAKE_BINARY_DIR}/installer-stage")
    set(nsi "${PROJECT_SOURCE_DIR}/config/packaging/quillvane.nsi")
    add_custom_command(OUTPUT "${QUILL_INSTALLER}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:quillvane>" "${stage}/quillvane.exe"
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/mark_package_kind.sh" "${stage}/quillvane.exe" NSS
        COMMAND "${QUILL_MAKENSIS}" -V2 -WX "-DVERSION=${PROJECT_VERSION}"
                "-DEXE=${stage}/quillvane.exe" "-DICON=${PROJECT_SOURCE_DIR}/config/icons/icon.ico"
                "-DOUTFILE=${QUILL_INSTALLER}" "${nsi}"
        DEPENDS quillvane "${nsi}" "${PROJECT_SOURCE_DIR}/config/icons/icon.ico"
                "${PROJECT_SOURCE_DIR}/scripts/mark_package_kind.sh"
        COMMENT "Building the Windows installer"
        VERBATIM)
    add_custom_target(installer ${QUILL_PACKAGE_IN_ALL} DEPENDS "${QUILL_INSTALLER}")
else()
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE arch_result)
    if(NOT arch_result EQUAL 0)
        message(STATUS "dpkg not found: no deb target")
        return()
    endif()
    set(QUILL_DEB "${CMAKE_BINARY_DIR}/quillvane_${PROJECT_VERSION}_${arch}.deb")
    file(GLOB quill_deb_icons "${PROJECT_SOURCE_DIR}/config/icons/*.png")
    add_custom_command(OUTPUT "${QUILL_DEB}"
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/build_deb.sh" "$<TARGET_FILE:quillvane>"
                "$<TARGET_FILE:quillvane-client>" "$<TARGET_FILE:quillvane-webkitgtk>"
                "${PROJECT_VERSION}" "${QUILL_DEB}"
        DEPENDS quillvane quillvane-client quillvane-webkitgtk "${PROJECT_SOURCE_DIR}/scripts/build_deb.sh"
                "${PROJECT_SOURCE_DIR}/scripts/mark_package_kind.sh"
                "${PROJECT_SOURCE_DIR}/config/packaging/quillvane.desktop"
                "${PROJECT_SOURCE_DIR}/config/packaging/quillvane.1"
                "${PROJECT_SOURCE_DIR}/config/packaging/copyright"
                "${PROJECT_SOURCE_DIR}/config/packaging/changelog"
                "${PROJECT_SOURCE_DIR}/config/packaging/lintian-overrides" ${quill_deb_icons}
        COMMENT "Building the Debian package"
        VERBATIM)
    add_custom_target(deb ${QUILL_PACKAGE_IN_ALL} DEPENDS "${QUILL_DEB}")
endif()
