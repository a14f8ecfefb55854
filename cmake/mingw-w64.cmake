# What both mingw-w64 toolchain files share; they set CMAKE_SYSTEM_PROCESSOR first.
# The -posix compilers carry the C++ threading support the standard library needs.
set(CMAKE_SYSTEM_NAME Windows)

set(KRV_MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${KRV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KRV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KRV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KRV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static (libgcc, libstdc++ and winpthread too): the program is one file with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
