# Folder conventions: every folder is one library target built from the .cpp files it holds,
# and its *_test.cpp files form one test binary registered with CTest.

# lumen_folder_library(<target> [SHARED] [LINK <targets>...] [PUBLIC_LINK <targets>...])
function(lumen_folder_library target)
    cmake_parse_arguments(A "SHARED" "" "LINK;PUBLIC_LINK" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
    if(A_SHARED)
        add_library(${target} SHARED ${srcs})
    else()
        add_library(${target} STATIC ${srcs})
    endif()
    target_link_libraries(${target} PRIVATE ${A_LINK} PUBLIC ${A_PUBLIC_LINK})
endfunction()

# lumen_folder_tests(<target> [LINK <targets>...])
# Builds <target>_test from the folder's *_test.cpp files.
function(lumen_folder_tests target)
    cmake_parse_arguments(A "" "" "LINK" ${ARGN})
    # The fuzz build makes only the fuzz programs and what they link.
    if(LUMEN_FUZZ)
        return()
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(NOT tests)
        return()
    endif()
    add_executable(${target}_test ${tests})
    target_link_libraries(${target}_test PRIVATE ${target} ${A_LINK} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target}_test DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "LUMEN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
