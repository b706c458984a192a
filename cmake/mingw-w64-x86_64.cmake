# Cross build for Windows on 64-bit x86 with Debian's MinGW-w64 compilers, the -posix variant
# (its threading model is the one whose GNU OpenMP run time works).
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Tests run under Wine when it is found (CTest's cross-compiling emulator).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_AR ${mingw_triple}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${mingw_triple}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the C++ run time, winpthreads and GNU OpenMP linked in, so that
# only system DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# FindOpenMP would name the import library of libgomp-1.dll by its path, which -static does not
# override; hand it the archive instead.
if(NOT OpenMP_gomp_LIBRARY)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
                  OUTPUT_VARIABLE mingw_gomp OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${mingw_gomp}" AND EXISTS "${mingw_gomp}")
    set(OpenMP_gomp_LIBRARY "${mingw_gomp}" CACHE FILEPATH "GNU OpenMP, static")
  endif()
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RAVELMAP_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(RAVELMAP_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RAVELMAP_WINE})
  endif()
endif()
