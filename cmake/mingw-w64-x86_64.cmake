# Cross compilation for 64-bit Windows with Debian's MinGW-w64 (posix threads), used both for the
# Windows build of Qt and for the program's own Windows build (scripts/windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELDR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELDR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELDR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELDR_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELDR_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VELDR_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# Libraries, headers and packages come from the MinGW sysroot (and the Windows Qt, which
# VELDR_MINGW_QT names in the environment); programs that run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${VELDR_MINGW_TRIPLE})
if(DEFINED ENV{VELDR_MINGW_QT})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VELDR_MINGW_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
