# Cross toolchain for the Windows x86-64 product build (mingw-w64, posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QORB_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${QORB_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QORB_MINGW}-g++-posix)
# windres hands its include folders, definitions and source to the preprocessor through a
# shell, which a folder name with an apostrophe or "&" breaks: it runs through a script that
# shows it names of the script's own making (windres.sh WINDRES ARGS...).
set(CMAKE_RC_COMPILER  ${CMAKE_CURRENT_LIST_DIR}/../tools/windres.sh)
set(CMAKE_RC_COMPILER_ARG1 ${QORB_MINGW}-windres)
set(QORB_RC_COMPILER ${CMAKE_RC_COMPILER})
set(QORB_RC_COMPILER_ARG1 ${CMAKE_RC_COMPILER_ARG1})
set(CMAKE_FIND_ROOT_PATH /usr/${QORB_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
