# Cross-build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64): the
# console on the Win32 windowing backend (KXR_UI=win32, the default here; the `mingw` preset) and
# its tests, which run under Wine through wine-run.sh (those with windows need a display:
# ./dev test-windows gives them one).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KXR_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model gives std::thread and std::mutex; the win32 one of GCC 12 does not.
find_program(CMAKE_CXX_COMPILER NAMES ${KXR_MINGW_TRIPLE}-g++-posix ${KXR_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KXR_MINGW_TRIPLE}-gcc-posix ${KXR_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KXR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KXR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static run-time libraries: the programs then start under Wine (or on a bare Windows) without
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (package wine64).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
