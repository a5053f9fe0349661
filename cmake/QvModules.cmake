# Loadable modules of the system: ELF shared objects that keep the file names the driver
# uses (qvPDLM11.DLL, qvR_LM11.DLL, ZPL.DLL), placed in the build's driver folder, with an
# optional resource script compiled into their .qvrsrc section.
#
#   qv_add_module(<target> FILE <file name> [SOURCES ...] [RESOURCES <script>] [LIBS ...]
#                 [EXPORTS <version script>] [OUTPUT_DIR <folder>])
#
# OUTPUT_DIR places the module elsewhere than the driver folder (test modules do).
add_custom_target(qv_all_modules)

function(qv_add_module target)
  cmake_parse_arguments(M "" "FILE;RESOURCES;EXPORTS;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${QV_DRIVER_DIR})
  endif()
  set(_sources ${M_SOURCES})
  if(M_RESOURCES)
    set(_blob ${CMAKE_CURRENT_BINARY_DIR}/${target}.qvres)
    set(_asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_res.S)
    get_filename_component(_script ${M_RESOURCES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    # The depfile lists the headers and data files the script reads.
    add_custom_command(OUTPUT ${_blob}
      COMMAND qvrc --depfile ${_blob}.d ${_script} ${_blob}
      DEPENDS qvrc ${_script}
      DEPFILE ${_blob}.d
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      COMMENT "Compiling resources of ${M_FILE}")
    file(WRITE ${_asm}
      ".section .qvrsrc,\"a\"\n.balign 16\n.incbin \"${_blob}\"\n.section .note.GNU-stack,\"\",@progbits\n")
    set_source_files_properties(${_asm} PROPERTIES OBJECT_DEPENDS ${_blob})
    list(APPEND _sources ${_asm})
  endif()
  if(NOT _sources)
    # A resource-only module still needs one object.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_empty} "// resource-only module\n")
    list(APPEND _sources ${_empty})
  endif()
  # Linked as C++ also when the resources are its only object (assembler has no link rule).
  add_library(${target} SHARED ${_sources})
  get_filename_component(_base ${M_FILE} NAME_WE)
  get_filename_component(_ext ${M_FILE} LAST_EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${_base} SUFFIX ${_ext}
    LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR})
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  # A module includes its own folder and what it links (a module of modules/: abi/ and the layer).
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  qv_expose(${target} ${_folder})
  if(M_EXPORTS)
    target_link_options(${target} PRIVATE -Wl,--version-script=${M_EXPORTS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${M_EXPORTS})
  endif()
  # References inside the module stay inside it, whatever else the process has loaded.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
  # A module of the driver folder is installed with its digest, which every process that loads
  # it checks by reading the whole file: in an optimised build with debug information, that
  # information (seven in eight of its bytes) goes to module-debug/, which the module names.
  if("${M_OUTPUT_DIR}" STREQUAL "${QV_DRIVER_DIR}" AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND CMAKE_OBJCOPY)
    set(_debug ${CMAKE_BINARY_DIR}/module-debug/${M_FILE}.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/module-debug
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${_debug}
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${_debug} $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
  add_dependencies(qv_all_modules ${target})
endfunction()
