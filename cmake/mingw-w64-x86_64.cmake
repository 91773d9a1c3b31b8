# Cross toolchain for the Windows x86-64 product build (mingw-w64, posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QORB_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${QORB_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QORB_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER  ${QORB_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QORB_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Every test binary runs under Wine in the build tree's private prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
