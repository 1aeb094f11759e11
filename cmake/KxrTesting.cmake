# kxr_add_gtest(<name> SOURCES <files...> LIBS <targets...> [UI] [RESOURCE_LOCK <name>]
#               [TEST_PREFIX <prefix>])
# One GoogleTest executable, registered with CTest test by test. UI links a main that sets up
# the application object and the backend's test driver (tests/driver), and runs the Qt
# backend's tests on the offscreen platform and the Win32 backend's one program at a time.
# RESOURCE_LOCK keeps
# tests that share something outside the process (such as registry keys) from running at once;
# TEST_PREFIX tells apart the same tests built into two programs.
#
# A cross build (the Windows one, cmake/mingw-w64-x86_64.cmake) cannot use the host's GoogleTest
# libraries: it compiles GoogleTest from the sources of Debian's `googletest` package with the
# cross compiler, and CTest runs the tests through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
if(CMAKE_CROSSCOMPILING)
    set(KXR_GOOGLETEST_SOURCE_DIR /usr/src/googletest
        CACHE PATH "GoogleTest sources to compile for the target (Debian package googletest)")
    if(NOT EXISTS ${KXR_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources in ${KXR_GOOGLETEST_SOURCE_DIR}: "
                            "install the Debian package googletest")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KXR_GOOGLETEST_SOURCE_DIR}/googletest
                     ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # GoogleTest's own warnings are not ours to fix.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

function(kxr_add_gtest name)
    cmake_parse_arguments(ARG "UI" "RESOURCE_LOCK;TEST_PREFIX" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    # The tests' header-only helpers (tests/support), on every system.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    # Property names and values travel as one flat list: an empty value would shift every
    # pair after it, so only the properties that have a value are passed.
    set(properties TIMEOUT 300)
    if(ARG_UI)
        target_link_libraries(${name} PRIVATE kxr_ui_test_main)
        if(KXR_UI STREQUAL "qt")
            list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        elseif(KXR_UI STREQUAL "win32" AND NOT ARG_RESOURCE_LOCK)
            # Their keys go to whichever window is in front on the one display: one test program
            # with windows at a time.
            set(ARG_RESOURCE_LOCK win32_display)
        endif()
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(CMAKE_CROSSCOMPILING)
        # Under Wine a program can vanish on the way with exit status 0 (a signal from a
        # pseudo-terminal it holds, a crash in a worker): only GoogleTest's own summary of one
        # passed test counts as a pass.
        list(APPEND properties PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
    endif()
    gtest_discover_tests(${name}
        TEST_PREFIX "${ARG_TEST_PREFIX}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()
