# The driver's import library for Microsoft-compatible linkers (QORBRTDSimulator.lib),
# made by llvm-dlltool from the export table of the built DLL itself
# (package/import_library.py), so that it offers exactly what the DLL exports.
# QORB_IMPORT_LIBRARY names it; the target qorb_import_library makes it.
find_program(QORB_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(import_dir ${CMAKE_BINARY_DIR}/import-library)
set(QORB_IMPORT_LIBRARY ${import_dir}/QORBRTDSimulator.lib)
add_custom_command(
  OUTPUT ${QORB_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${import_dir}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/package/import_library.py
          $<TARGET_FILE:QORBRTDSimulator> ${import_dir}/QORBRTDSimulator.def
  COMMAND ${QORB_LLVM_DLLTOOL} -m i386:x86-64 -d ${import_dir}/QORBRTDSimulator.def
          -l ${QORB_IMPORT_LIBRARY}
  DEPENDS QORBRTDSimulator ${CMAKE_SOURCE_DIR}/package/import_library.py
  COMMENT "Import library QORBRTDSimulator.lib"
  VERBATIM)
add_custom_target(qorb_import_library DEPENDS ${QORB_IMPORT_LIBRARY})
