# Windows resources of quillvane.exe (version block, icon group 32512, manifest) and
# the link options of its PE header, as one object library the executable links.
enable_language(RC)

set(QUILL_RC_PRODUCT "Quillvane")
string(REPLACE "." "," QUILL_RC_VERSION_COMMAS "${PROJECT_VERSION}")
set(QUILL_RC_MANIFEST "${CMAKE_CURRENT_SOURCE_DIR}/quillvane.manifest")

# Group order; icon resource ids are 1..6 in this order. 256 is written as 0.
set(quill_icon_sizes 32 16 24 48 64 256)
set(QUILL_RC_ICON_IMAGES "")
set(QUILL_RC_ICON_ENTRIES "")
set(quill_icon_files "")
set(id 0)
foreach(size IN LISTS quill_icon_sizes)
    math(EXPR id "${id} + 1")
    set(png "${CMAKE_CURRENT_SOURCE_DIR}/icons/${size}x${size}.png")
    file(SIZE "${png}" bytes)
    list(APPEND quill_icon_files "${png}")
    math(EXPR dim "${size} % 256")
    math(EXPR width_height "${dim} | (${dim} << 8)" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND QUILL_RC_ICON_IMAGES "${id} 3 \"${png}\"\n")
    # width|height, colours|reserved, planes, bits per pixel, bytes (32-bit), id
    string(APPEND QUILL_RC_ICON_ENTRIES "    ${width_height}, 0, 1, 32, ${bytes}L, ${id},\n")
endforeach()
list(LENGTH quill_icon_sizes QUILL_RC_ICON_COUNT)
string(REGEX REPLACE ",\n$" "\n" QUILL_RC_ICON_ENTRIES "${QUILL_RC_ICON_ENTRIES}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quill_icon_files})

set(quill_rc "${CMAKE_CURRENT_BINARY_DIR}/quillvane.rc")
configure_file(quillvane.rc.in "${quill_rc}" @ONLY)
set_source_files_properties("${quill_rc}" PROPERTIES
    OBJECT_DEPENDS "${quill_icon_files};${QUILL_RC_MANIFEST}")

add_library(quill_windows_resources OBJECT "${quill_rc}")
# GUI subsystem 6.0, high-entropy ASLR, DEP, terminal-server aware; 1 MiB of stack
# reserved for the main thread, 4 KiB committed.
target_link_options(quill_windows_resources INTERFACE
    "LINKER:--major-subsystem-version,6,--minor-subsystem-version,0"
    "LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--tsaware"
    "SHELL:-Xlinker --stack -Xlinker 1048576,4096")
