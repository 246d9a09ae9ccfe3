# Fails when a file includes a header of a layer above its own. The layers,
# lowest first: the file layer and string table (platform's base files), the
# window system and sound (the rest of platform/), resources, core, formats,
# groups, shell; Qt only in platform/qt, the sound libraries only in the sound
# service. Run with -DSOURCE_DIR=<tree>.
set(base "^platform/(file|profile|process|temp_file|install_paths|strings)\\.h$")
set(platform "^platform/[^/]+\\.h$")
set(core "${base}|^resources/(commands|version)\\.h$|^core/")
set(formats "${core}|^formats/")
set(below_shell "^(platform/[^/]+\\.h|resources/|core/|formats/|groups/)")

# Each layer: the folders or files it holds, and what they may include.
set(layers base platform resources core formats groups shell qt)
set(base_files platform/file platform/profile platform/process platform/temp_file
    platform/install_paths platform/strings)
set(base_allowed "${base}")
set(platform_files platform)
set(platform_allowed "${platform}")
set(resources_files resources)
set(resources_allowed "${platform}|^resources/")
set(core_files core)
set(core_allowed "${core}")
set(formats_files formats)
set(formats_allowed "${formats}")
set(groups_files groups)
set(groups_allowed "${below_shell}")
set(shell_files shell)
set(shell_allowed "${below_shell}|^shell/")
set(qt_files platform/qt)
set(qt_allowed "${platform}|^platform/qt/|^resources/")

# The layer of a file: the longest entry of a layer's list that it lies in.
function(layer_of relative out)
  set(best "")
  set(best_length 0)
  foreach(layer ${layers})
    foreach(entry ${${layer}_files})
      string(LENGTH "${entry}" length)
      if((relative MATCHES "^${entry}/" OR relative MATCHES "^${entry}\\.(h|cpp)$") AND length GREATER best_length)
        set(best ${layer})
        set(best_length ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/resources/*.h ${SOURCE_DIR}/resources/*.cpp
     ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp ${SOURCE_DIR}/formats/*.h ${SOURCE_DIR}/formats/*.cpp
     ${SOURCE_DIR}/groups/*.h ${SOURCE_DIR}/groups/*.cpp ${SOURCE_DIR}/shell/*.h ${SOURCE_DIR}/shell/*.cpp)
set(faults "")
foreach(source ${sources})
  layer_of(${source} layer)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "\"([^\"]+)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "${${layer}_allowed}")
        string(APPEND faults "${source} (${layer}): ${line}\n")
      endif()
    elseif(line MATCHES "<(Q[A-Za-z]*|X11|xcb)" AND NOT layer STREQUAL "qt")
      string(APPEND faults "${source} (${layer}): ${line}\n")
    elseif(line MATCHES "<(pulse|sndfile)" AND NOT source STREQUAL "platform/sound.cpp")
      string(APPEND faults "${source} (${layer}): ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that reach above their layer:\n${faults}")
endif()
