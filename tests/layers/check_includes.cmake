# Fails when a file of the core or the formats includes anything above them:
# the window system, sound, Qt, X, the groups or the shell. They may use only
# themselves, the string table, the file layer's other services and the
# standard library.
set(allowed "^(core|formats)/|^resources/(strings|version)\\.h$|^platform/(file|profile|process|temp_file|install_paths)\\.h$")
file(GLOB_RECURSE sources ${SOURCE_DIR}/core/* ${SOURCE_DIR}/formats/*)
set(faults "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "\"([^\"]+)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "${allowed}")
        string(APPEND faults "${source}: ${line}\n")
      endif()
    elseif(line MATCHES "<(Q[A-Za-z]*|X11|xcb|pulse|sndfile)")
      string(APPEND faults "${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "core/ and formats/ reach above their layer:\n${faults}")
endif()
