# The libraries of src/: one a folder, each in a layer. Dependencies point
# down the layers, never up:
#
#   platform/*  <  automation  <  libs/*  <  app/commands  <  app
#
# A library may name libraries of its own layer and of the layers below.
set(KIOTU_LAYERS platform automation libs app/commands app)

# Every library folder compiles the sources it holds; a folder's own
# CMakeLists names its dependencies: every library whose headers it
# includes (kiotu_check_includes holds it to that).
function(kiotu_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY KIOTU_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY KIOTU_FOLDER_${name} ${_folder})
  set_property(GLOBAL PROPERTY KIOTU_SOURCE_DIR_${name} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY KIOTU_DEPS_${name} ${ARG_DEPS})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # a folder whose sources have not been written yet
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The layer of a library folder (relative to src/): the entry of
# KIOTU_LAYERS that is the folder or holds it, the deepest one if several
# do; empty when none does.
function(kiotu_layer_of folder out)
  set(_layer "")
  foreach(_candidate ${KIOTU_LAYERS})
    if(folder STREQUAL _candidate OR folder MATCHES "^${_candidate}/")
      set(_layer ${_candidate})
    endif()
  endforeach()
  set(${out} "${_layer}" PARENT_SCOPE)
endfunction()

# A library includes headers of its own folder and of the libraries it names
# only: "platform/vcl/IniFile.h" in a source of src/automation needs
# kiotu_vcl among kiotu_automation's DEPS. And the libraries it names are
# of its own layer or of one below it. Configuring stops at the first
# library that breaks either.
function(kiotu_check_includes)
  get_property(_libraries GLOBAL PROPERTY KIOTU_LIBRARIES)
  foreach(_lib ${_libraries})
    get_property(_folder GLOBAL PROPERTY KIOTU_FOLDER_${_lib})
    set(_owner_${_folder} ${_lib})
    kiotu_layer_of(${_folder} _layer_${_lib})
    list(FIND KIOTU_LAYERS "${_layer_${_lib}}" _rank_${_lib})
  endforeach()
  set(_errors "")
  set(_upward "")
  foreach(_lib ${_libraries})
    get_property(_dir GLOBAL PROPERTY KIOTU_SOURCE_DIR_${_lib})
    get_property(_deps GLOBAL PROPERTY KIOTU_DEPS_${_lib})
    get_property(_folder GLOBAL PROPERTY KIOTU_FOLDER_${_lib})
    if(_rank_${_lib} LESS 0)
      list(APPEND _upward "  ${_lib} (src/${_folder}) is in none of the layers")
    endif()
    foreach(_dep ${_deps})
      if(DEFINED _rank_${_dep} AND _rank_${_dep} GREATER _rank_${_lib})
        list(APPEND _upward "  ${_lib} (${_layer_${_lib}}) names ${_dep} (${_layer_${_dep}}), a layer above its own")
      endif()
    endforeach()
    file(GLOB _files ${_dir}/*.cpp ${_dir}/*.h)
    foreach(_file ${_files})
      file(STRINGS ${_file} _lines REGEX "^#include \"")
      foreach(_line ${_lines})
        if(_line MATCHES "^#include \"(.+)/[^/]+\"")
          set(_included ${CMAKE_MATCH_1})
          set(_owner "${_owner_${_included}}")
          if(_owner AND NOT _owner STREQUAL _lib AND NOT _owner IN_LIST _deps)
            file(RELATIVE_PATH _name ${PROJECT_SOURCE_DIR} ${_file})
            list(APPEND _errors "  ${_name} includes ${_included}/, but ${_lib} does not name ${_owner}")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(_upward)
    list(JOIN _upward "\n" _text)
    list(JOIN KIOTU_LAYERS " < " _order)
    message(FATAL_ERROR "Dependencies against the order of the layers (${_order}):\n${_text}")
  endif()
  if(_errors)
    list(JOIN _errors "\n" _text)
    message(FATAL_ERROR "Includes outside the declared layers:\n${_text}")
  endif()
endfunction()
