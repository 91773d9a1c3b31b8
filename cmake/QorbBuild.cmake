# Flags, dependencies and helper functions shared by every folder.
#
# Source files follow one naming rule so that folders need no per-file lists:
#   name_win32.cpp  only in the Windows build
#   name_posix.cpp  only in the native and fuzz builds
#   *_test.cpp      GoogleTest files (never part of a library)
#   *_fuzz.cpp      libFuzzer entry points (never part of a library)

set(QORB_WARNINGS -Wall -Wextra -Wno-unused-parameter)

include(${CMAKE_CURRENT_LIST_DIR}/QorbShell.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/QorbDepfile.cmake)

# The owner of a test's processes and deadline: first in every test declaration that runs the
# runners (tools/test-prefix.sh, tools/netns-run.sh, wine-test.sh), which never start it themselves.
set(QORB_SUPERVISOR_COMMAND ${CMAKE_SOURCE_DIR}/tools/supervisor.py)

if(QORB_FLAVOUR STREQUAL "windows")
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
  # A tree configured before, by another toolchain or in another folder, keeps the resource
  # compiler it found then over the toolchain's: the toolchain's, now and when found again.
  if(NOT CMAKE_RC_COMPILER STREQUAL QORB_RC_COMPILER)
    file(REMOVE ${CMAKE_PLATFORM_INFO_DIR}/CMakeRCCompiler.cmake)
    set(CMAKE_RC_COMPILER ${QORB_RC_COMPILER})
    set(CMAKE_RC_COMPILER_ARG1 ${QORB_RC_COMPILER_ARG1})
  endif()
  # The product must not depend on the mingw runtime DLLs of the build machine.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The build's own Wine prefix is the user's: tools/register.sh registers dist/ there and
  # wine-run.sh runs programs in it. Tests and benchmarks never touch it: each runs in a
  # prefix of its own, made afresh from a template under QORB_TEST_PREFIXES (wine-test.sh).
  set(QORB_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(QORB_TEST_PREFIXES ${CMAKE_BINARY_DIR}/test-prefixes)
  qorb_configure_script(${CMAKE_SOURCE_DIR}/tools/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                        SOURCE_DIR "${CMAKE_SOURCE_DIR}" WINEPREFIX "${QORB_WINEPREFIX}")
  qorb_configure_script(${CMAKE_SOURCE_DIR}/tools/wine-test.sh.in ${CMAKE_BINARY_DIR}/wine-test.sh
                        SOURCE_DIR "${CMAKE_SOURCE_DIR}" TEST_PREFIXES "${QORB_TEST_PREFIXES}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QORB_SUPERVISOR_COMMAND} ${CMAKE_BINARY_DIR}/wine-test.sh)
  # Scripts that run Wine themselves, for add_test: the script and its arguments follow.
  set(QORB_TEST_PREFIX_COMMAND ${QORB_SUPERVISOR_COMMAND} ${CMAKE_SOURCE_DIR}/tools/test-prefix.sh
      ${QORB_TEST_PREFIXES})
  # Headers and identifiers the IDL compiler generates, for every folder (tests/ is read
  # before the folders whose IDL files fill it).
  set(QORB_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${QORB_GENERATED_DIR})
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The product is built for speed (Release); what tests it, for what it checks. Test
  # programs and their helpers (tests/CMakeLists.txt) and GoogleTest itself are compiled
  # at -O1, which compiles in much less time than -O3; no test measures speed (the
  # benchmarks of bench/ keep Release). Figures in docs/testing.md.
  set(QORB_TEST_OPTIMIZE -O1)
  set_property(TARGET gtest gtest_main APPEND PROPERTY COMPILE_OPTIONS ${QORB_TEST_OPTIMIZE})
  set(QORB_GTEST_LIBS GTest::gtest)
  set(QORB_GTEST_MAIN GTest::gtest_main)
  set(QORB_SOCKET_LIBS ws2_32)
elseif(QORB_FLAVOUR STREQUAL "native")
  # Off only for the benchmarks' own tree (tools/build.sh bench): the sanitizers would be
  # most of what they measure.
  option(QORB_NATIVE_SANITIZE "Build the native flavour with ASan and UBSan" ON)
  if(QORB_NATIVE_SANITIZE)
    set(QORB_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  endif()
  add_compile_options(${QORB_SANITIZE} -g)
  add_link_options(${QORB_SANITIZE})
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  set(QORB_GTEST_LIBS GTest::gtest Threads::Threads)
  set(QORB_GTEST_MAIN GTest::gtest_main)
  set(QORB_SOCKET_LIBS Threads::Threads)
else() # fuzz
  # Undefined behaviour stops the run like a crash, so a fuzzer reports it as a finding.
  # Optimised: a fuzzing run is worth its executions, and -O0 gives several times fewer.
  set(QORB_SANITIZE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${QORB_SANITIZE} -g -O2)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  find_package(Threads REQUIRED)
  set(QORB_SOCKET_LIBS Threads::Threads)
endif()

include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/QorbTestTimeout.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/QorbGlob.cmake)

# Collects the library sources of a folder by the naming rule above.
function(qorb_collect_sources out dir)
  qorb_glob(all ${dir} *.cpp *.c)
  list(FILTER all EXCLUDE REGEX "_(test|fuzz|bench)\\.cpp$")
  if(QORB_FLAVOUR STREQUAL "windows")
    list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# qorb_static_library(name DIR dir [LIBS ...]): a static library of a folder's sources.
function(qorb_static_library name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  qorb_collect_sources(srcs ${A_DIR})
  if(NOT srcs)
    # A folder whose code has not landed yet still gives its name to dependants.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QORB_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# qorb_portable_library(name DIR dir [LIBS ...]): a platform-neutral static library of
# a portable/ folder, built in every flavour and linked by every test and fuzz program.
function(qorb_portable_library name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  qorb_static_library(${name} DIR ${A_DIR} LIBS ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY QORB_PORTABLE_LIBS ${name})
endfunction()

# Every test program includes GoogleTest and the standard library, and those under
# tests/wine/ the Windows and COM headers too: parsing them is most of the cost of compiling
# a test file. They are compiled once per flavour, by the targets tests/CMakeLists.txt
# declares, and every test program reuses them (a header that no longer matches the
# program's flags is refused with a warning, and the file compiles without it).
set(QORB_TEST_PCH_HEADERS <gtest/gtest.h> <atomic> <chrono> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <set> <string> <thread> <vector>)
set(QORB_TEST_PCH_WINDOWS_HEADERS <windows.h> <ole2.h> ${QORB_TEST_PCH_HEADERS})

# qorb_test_pch_target(name HEADERS...): the target whose precompiled headers test programs
# reuse; declared in tests/, so that it is compiled with the tests' own flags.
function(qorb_test_pch_target name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers of the test programs.\n")
  add_library(${name} STATIC ${source})
  target_compile_options(${name} PRIVATE ${QORB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${QORB_GTEST_LIBS})
  set(headers)
  foreach(header ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# qorb_test_precompiled_headers(target): the target reuses the test programs' precompiled
# headers; those with the Windows headers for programs under tests/wine/.
function(qorb_test_precompiled_headers target)
  if(QORB_FLAVOUR STREQUAL "fuzz")
    return()
  endif()
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/wine/" at)
  if(at EQUAL 0)
    target_precompile_headers(${target} REUSE_FROM qorb_test_pch_windows)
  else()
    target_precompile_headers(${target} REUSE_FROM qorb_test_pch)
  endif()
  # The headers are C++: the C files a folder adds to the program later compile without.
  # (A deferred call reads its arguments when it runs: the name goes in as written.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qorb_test_c_sources_without_pch ${target})")
endfunction()

function(qorb_test_c_sources_without_pch target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.c$")
  if(sources)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# qorb_test(name GLOB pattern... LIBS ... [NO_MAIN]): one GoogleTest program from
# the *_test.cpp files matched by the patterns; in the native build each test case
# is its own CTest test, discovered when CTest runs.
function(qorb_test name)
  cmake_parse_arguments(A "NO_MAIN" "" "GLOB;LIBS" ${ARGN})
  set(srcs)
  foreach(pattern ${A_GLOB})
    get_filename_component(dir ${pattern} DIRECTORY)
    get_filename_component(leaf ${pattern} NAME)
    qorb_glob(found ${dir} ${leaf})
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${QORB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${QORB_GTEST_LIBS})
  qorb_test_precompiled_headers(${name})
  if(NOT A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${QORB_GTEST_MAIN})
  endif()
  if(QORB_FLAVOUR STREQUAL "windows")
    # Starting a Wine process costs far more than a test case: under Wine each
    # program runs as one CTest test (GoogleTest still reports every case).
    # Every case is named as it starts, so a program that dies shows how far it got.
    add_test(NAME ${QORB_FLAVOUR}.${name} COMMAND ${name})
    qorb_test_timeout(${QORB_FLAVOUR}.${name} 900)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         TEST_PREFIX "${QORB_FLAVOUR}." PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# qorb_module_definition(target file): links the DLL target with the module-definition file
# `file`, named to the linker by its path inside the build tree, from whose top Ninja runs
# the link: CMake escapes a "$" in a link option twice, so the absolute path of a tree below
# a folder named with "$" would name no file. A file from outside the build tree is copied in.
function(qorb_module_definition target def)
  file(RELATIVE_PATH inside ${CMAKE_BINARY_DIR} ${def})
  if(inside MATCHES "^\\.\\./")
    get_filename_component(name ${def} NAME)
    configure_file(${def} ${CMAKE_CURRENT_BINARY_DIR}/${name} COPYONLY)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(RELATIVE_PATH inside ${CMAKE_BINARY_DIR} ${def})
  endif()
  target_link_options(${target} PRIVATE ${inside})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
endfunction()

# qorb_typelib_tool(name dir): a console program of the Windows build from the sources of
# dir, which the build runs under Wine to read or write a type library through the
# system's type-library functions; wide-character entry point, the source tree on its
# include path.
function(qorb_typelib_tool name dir)
  qorb_glob(sources ${dir} *.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QORB_WARNINGS} -municode)
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE oleaut32 ole32 uuid)
endfunction()

# qorb_windows_path(target NAME file): NAME in the target's sources is the path by which a
# Windows program of this build names `file` under Wine ("Z:" and the Unix path), as a
# wide string literal; tests/paths/windows_path.h (on the target's include path with the
# source tree) gives it Windows separators. Wide, so that a folder name outside ASCII
# reaches the W functions whole: a narrow literal holds its UTF-8 bytes, which the ANSI
# functions read as other letters.
function(qorb_windows_path target name file)
  target_compile_definitions(${target} PRIVATE "${name}=L\"Z:${file}\"")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# qorb_fuzz_target(name SOURCE file LIBS ... CORPUS dir): a libFuzzer program
# and a bounded CTest run of it over its seed corpus.
function(qorb_fuzz_target name)
  cmake_parse_arguments(A "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCE})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  add_test(NAME fuzz.${name}
           COMMAND ${CMAKE_SOURCE_DIR}/tools/fuzz-smoke.sh $<TARGET_FILE:${name}> ${A_CORPUS} ${work})
  qorb_test_timeout(fuzz.${name} 300)
endfunction()

# qorb_link_program_start(dir): links qorb_program_start (tests/wine/program_start) into
# every executable declared in dir and the folders below it, so that no Windows program of
# the tree, however it is added, lacks it.
function(qorb_link_program_start dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE qorb_program_start)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    qorb_link_program_start(${folder})
  endforeach()
endfunction()

# Wine's own Windows DLLs and stdole2.tlb: declared here, before any folder, since the tests
# (which come before platform/) read it too.
set(QORB_STDOLE2_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH
    "Folder holding stdole2.tlb")
