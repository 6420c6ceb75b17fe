# Cross build of the Windows edition with Debian's mingw-w64 (POSIX thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests of the Windows edition run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The .exe must run on its own: no libstdc++/libgcc/winpthread DLLs beside it.
# GCC 12 in C++23 mode emits std::type_info::operator== inline in every object that uses
# it while the static libstdc++ also defines it (GCC bug 110572); both copies are the same
# code, so the linker may keep either.
set(_static_link "-static -static-libgcc -static-libstdc++ -Wl,--allow-multiple-definition")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_static_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_static_link}")
