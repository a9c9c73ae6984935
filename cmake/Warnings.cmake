# quill_warnings: the warning set every project target builds with.
add_library(quill_warnings INTERFACE)
target_compile_options(quill_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(QUILLVANE_WARNINGS_AS_ERRORS)
    target_compile_options(quill_warnings INTERFACE -Werror)
endif()
