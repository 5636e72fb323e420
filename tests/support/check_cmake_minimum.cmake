# Run with cmake -DROOT=<source folder> -P: every build file that links with
# $<LINK_GROUP:...> must ask for CMake 3.24, the first version that knows it;
# an older CMake accepted by a lower minimum would fail half-way through.
foreach(file ${ROOT}/CMakeLists.txt ${ROOT}/fuzz/CMakeLists.txt ${ROOT}/tools/CMakeLists.txt)
  if(NOT EXISTS ${file})
    continue()
  endif()
  file(READ ${file} text)
  string(REGEX MATCH "cmake_minimum_required\\(VERSION ([0-9.]+)" found "${text}")
  set(minimum "${CMAKE_MATCH_1}")
  string(FIND "${text}" "$<LINK_GROUP:" linkGroup)
  if(NOT linkGroup EQUAL -1 AND (minimum STREQUAL "" OR minimum VERSION_LESS 3.24))
    message(FATAL_ERROR "${file} uses $<LINK_GROUP:...> but asks for CMake ${minimum}")
  endif()
endforeach()
