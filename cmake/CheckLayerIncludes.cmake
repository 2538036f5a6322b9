# Fails when a source file of one layer includes a header of a layer above it. Run by the build
# (cmake -P) before each layer library compiles: LAYER is the layer's folder under src/, ALLOWED the
# folders it may include (its own and those below it), SOURCE_DIR the repository root, STAMP the
# file written when the layer is clean.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
file(GLOB_RECURSE files "${SOURCE_DIR}/src/${LAYER}/*.h" "${SOURCE_DIR}/src/${LAYER}/*.cpp")
set(violations "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([a-z_]+)/" _ "${line}")
    set(target "${CMAKE_MATCH_1}")
    if(NOT target IN_LIST ALLOWED)
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
      string(APPEND violations "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Layer ${LAYER} may include only ${ALLOWED}; found:\n${violations}")
endif()
file(WRITE "${STAMP}" "ok\n")
