// GoogleTest main for tests of the stand-in's windows: the application object set up once for
// the whole run, on the backend this program is built with.
#include <kxr/Application.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kxr::Application->Initialize(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
