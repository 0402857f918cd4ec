# veq_objects(<target> DIR <folder> SOURCES <text>...): application objects
# built from their tagged text sources.
#
# Every source is named <object name>.<file type>.txt (model.DM.txt,
# keys.SK.txt; file types CT FD DM SK LM UK BS DX); at build time asctool
# turns it into the object <folder>/<object name>.<file type>, as the ASCII
# converter's "asc2obj" does. <target> builds them all and is part of the
# default build; a source that does not convert fails the build with the
# converter's message and the line of the text.
function(veq_objects target)
  cmake_parse_arguments(O "" "DIR" "SOURCES" ${ARGN})
  if(NOT O_DIR OR NOT O_SOURCES)
    message(FATAL_ERROR "veq_objects(${target}): DIR and SOURCES are needed")
  endif()
  set(outputs)
  foreach(src ${O_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(leaf ${abs} NAME)
    if(NOT leaf MATCHES "^(.+)\\.([A-Za-z][A-Za-z])\\.txt$")
      message(FATAL_ERROR "veq_objects(${target}): ${leaf} is not named <object>.<file type>.txt")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(TOUPPER ${CMAKE_MATCH_2} type)
    set(out ${O_DIR}/${name}.${type})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${O_DIR}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${out}
      COMMAND $<TARGET_FILE:asctool> asc2obj ${abs} ${type} ${O_DIR} ${name}
      DEPENDS ${abs} asctool
      COMMENT "Object ${name}.${type} from ${leaf}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
