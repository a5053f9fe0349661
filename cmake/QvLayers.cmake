# The layers of the system, one library each, each linking only what stands below it.
#
# A library puts only its own folders on the include path of itself and of what links it: each
# library has an include root in the build folder (include/<target>) holding links to exactly
# those folders (or single headers). A layer's include path is therefore its own root and the
# roots of the layers below it, reached through what it links; a header of a layer above is not
# found, so an upward include fails the build. Includes keep their full path ("driver/Dev.h").
set(QV_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# qv_expose(<target> <paths...>): the source folders or headers, relative to the source root,
# that <target> and everything linking it may include.
function(qv_expose target)
  set(root ${QV_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${root})  # removes the links only, never what they point to
  foreach(p ${ARGN})
    get_filename_component(parent ${root}/${p} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${p} ${root}/${p} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# qv_layer(<target> DIRS <folders...> [EXCLUDE <regex>] [LINKS <libraries...>]): a static library
# of every .cpp under the folders (a new file joins it without a CMake change), exposing the
# folders, linking the libraries below it. A folder without sources yet still gets its library.
function(qv_layer target)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT sources)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${empty} "// ${L_DIRS}: no sources yet\n")
    set(sources ${empty})
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  qv_expose(${target} ${L_DIRS})
  qv_precompile_umbrella(${target})
endfunction()

# The layer's umbrella header, included by nearly every source above the layer, is compiled once
# per target. Not for the layer itself (each of its parts includes only what it uses) nor abi/.
function(qv_precompile_umbrella target)
  if(QV_PCH)
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/platform/Win.h>")
  endif()
endfunction()

# The standard headers most of the layer's sources include, compiled once per part of the layer:
# its parts include none of our headers above their own, and these are none of ours.
set(QV_STD_PCH_HEADERS <algorithm> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex>
    <string> <string_view> <unordered_map> <vector>)
function(qv_precompile_std target)
  if(QV_PCH)
    foreach(h ${QV_STD_PCH_HEADERS})
      target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
  endif()
endfunction()

# The test programs: the umbrella header, GoogleTest's, the standard headers and the test support
# most of them include, and the headers of our own (paths from the source root) that many of one
# program's files include.
function(qv_precompile_tests target)
  if(QV_PCH)
    set(headers "${CMAKE_SOURCE_DIR}/platform/Win.h" <gtest/gtest.h> <cstring> <memory> <string>
        <vector> "${CMAKE_SOURCE_DIR}/tests/support/TestSupport.h")
    foreach(h ${ARGN})
      list(APPEND headers "${CMAKE_SOURCE_DIR}/${h}")
    endforeach()
    foreach(h ${headers})
      target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
  endif()
endfunction()
