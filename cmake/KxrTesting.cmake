# kxr_add_gtest(<name> SOURCES <files...> LIBS <targets...> [QT])
# One GoogleTest executable, registered with CTest test by test. QT links a main that
# creates a QApplication, and runs the tests on the offscreen platform.
find_package(GTest REQUIRED)
include(GoogleTest)

function(kxr_add_gtest name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE kxr_qt_test_main)
        set(env "QT_QPA_PLATFORM=offscreen")
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
        set(env "")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
