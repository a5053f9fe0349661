# The layering check: fails when a source or header includes one of a layer above its own, or
# when qvprint includes the driver's own headers (it reaches the driver through its exports).
#   cmake -DSOURCE_DIR=<source root> -P cmake/CheckLayers.cmake
# The include roots of the libraries (cmake/QvLayers.cmake) make such an include fail to compile;
# this check also catches one in a header that no source of its own layer includes.
#
# Each part has a rank and may include its own part and the parts of lower rank. Parts of one
# rank stand side by side and include nothing of each other. The grid stands on the control
# library.

# The layer's parts, from the ground up (a folder of platform/, or single files split off it).
set(QV_RANKS
  platform/types 0
  platform/base 1
  platform/text 2
  platform/locale 3
  platform/files 3
  platform/modules 4
  platform/identity 4
  platform/store 5
  platform/registry 6
  platform/eventlog 7
  platform/gdi 7
  platform/spooler 8
  platform/ui 9
  platform/framework 10
  platform/automation 11
  platform/modentry 11
  platform 12
  abi 13
  util 14
  controls 15
  grid 16
  device 17
  ui 18
  tools 19
  module 19)
# modules/ stand on abi/ and the layer alone; only tools/ (and tests) may include them.
set(QV_MODULES_RANK 14)

# Files of one folder built in the part of another.
set(QV_PART_OF
  platform/spooler/Identity platform/identity
  platform/spooler/FaultInjection platform/identity
  platform/gdi/ControlPaint platform/ui
  platform/gdi/ImageList platform/ui
  platform/gdi/ScrollWindow platform/ui
  platform/gdi/WindowDC platform/ui
  platform/gdi/WindowPicture platform/ui)

function(qv_part path out)
  string(REGEX REPLACE "\\.(h|cpp|c)$" "" stem "${path}")
  list(FIND QV_PART_OF "${stem}" i)
  if(i GREATER -1)
    math(EXPR j "${i} + 1")
    list(GET QV_PART_OF ${j} part)
  elseif(path MATCHES "^platform/([^/]+)/")
    set(part "platform/${CMAKE_MATCH_1}")
  elseif(path MATCHES "^platform/")
    set(part "platform")
  elseif(path MATCHES "^driver/module/")
    set(part "module")  # the driver module itself: its application object registers the dialogs
  elseif(path MATCHES "^(driver|engine|spool)/")
    set(part "device")
  elseif(path MATCHES "^(ui|dialogs)/")
    set(part "ui")
  elseif(path MATCHES "^modules/")
    set(part "modules")
  elseif(path MATCHES "^([^/]+)/")
    set(part "${CMAKE_MATCH_1}")
  else()
    set(part "")
  endif()
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

function(qv_rank part out)
  if(part STREQUAL "modules")
    set(${out} ${QV_MODULES_RANK} PARENT_SCOPE)
    return()
  endif()
  list(FIND QV_RANKS "${part}" i)
  if(i EQUAL -1)
    set(${out} "" PARENT_SCOPE)
  else()
    math(EXPR j "${i} + 1")
    list(GET QV_RANKS ${j} r)
    set(${out} ${r} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/abi/*.h ${SOURCE_DIR}/abi/*.cpp
  ${SOURCE_DIR}/util/*.h ${SOURCE_DIR}/util/*.cpp ${SOURCE_DIR}/controls/*.h ${SOURCE_DIR}/controls/*.cpp
  ${SOURCE_DIR}/grid/*.h ${SOURCE_DIR}/grid/*.cpp ${SOURCE_DIR}/driver/*.h ${SOURCE_DIR}/driver/*.cpp
  ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp ${SOURCE_DIR}/spool/*.h ${SOURCE_DIR}/spool/*.cpp
  ${SOURCE_DIR}/ui/*.h ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/dialogs/*.h ${SOURCE_DIR}/dialogs/*.cpp
  ${SOURCE_DIR}/modules/*.h ${SOURCE_DIR}/modules/*.cpp ${SOURCE_DIR}/tools/qvprint/*.h ${SOURCE_DIR}/tools/qvprint/*.cpp)
set(failures 0)
foreach(f ${files})
  qv_part("${f}" from)
  qv_rank("${from}" fromRank)
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    qv_part("${inc}" to)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    qv_rank("${to}" toRank)
    set(bad FALSE)
    if(to STREQUAL "modules" AND NOT from STREQUAL "tools")
      set(bad TRUE)
    elseif(f MATCHES "^tools/qvprint/" AND (to STREQUAL "device" OR to STREQUAL "ui" OR to STREQUAL "module"))
      set(bad TRUE)  # qvprint drives the installed driver module through its exports, never its code
    elseif(from STREQUAL "abi" AND inc STREQUAL "platform/Win.h")
      set(bad TRUE)  # abi/ includes only the layer's parts it uses, not the umbrella header
    elseif(NOT toRank STREQUAL "" AND NOT fromRank STREQUAL "" AND NOT toRank LESS fromRank)
      set(bad TRUE)
    endif()
    if(bad)
      message(SEND_ERROR "${f} (${from}) includes ${inc} (${to}), which does not stand below it")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) reach up a layer")
endif()
list(LENGTH files n)
message(STATUS "layers: ${n} files, no include reaches up")
