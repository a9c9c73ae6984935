# nlohmann-json is header-only and comes from Debian's /usr/include. The cross
# build must not see the rest of /usr/include, so its header folder is staged
# alone under the build tree and added from there.
find_path(QUILL_NLOHMANN_DIR nlohmann/json.hpp
    PATHS /usr/include /usr/local/include
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(QUILL_STAGED_INCLUDE "${CMAKE_BINARY_DIR}/third_party_include")
file(MAKE_DIRECTORY "${QUILL_STAGED_INCLUDE}")
file(CREATE_LINK "${QUILL_NLOHMANN_DIR}/nlohmann" "${QUILL_STAGED_INCLUDE}/nlohmann" SYMBOLIC)
add_library(quill_json INTERFACE)
target_include_directories(quill_json SYSTEM INTERFACE "${QUILL_STAGED_INCLUDE}")

if(QUILLVANE_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        # Debian ships GoogleTest's sources; the cross build compiles them itself.
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
        # Newer GoogleTest releases define the namespaced aliases themselves.
        if(NOT TARGET GTest::gtest_main)
            add_library(GTest::gtest_main ALIAS gtest_main)
        endif()
        if(NOT TARGET GTest::gmock)
            add_library(GTest::gmock ALIAS gmock)
        endif()
    else()
        find_package(GTest REQUIRED)
    endif()
endif()
