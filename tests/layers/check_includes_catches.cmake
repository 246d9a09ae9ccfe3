# The include check itself: on a small tree of its own it must pass the
# allowed includes and refuse each one that reaches above its layer.
# Run with -DCHECK=<check_includes.cmake> -DWORK_DIR=<scratch folder>.
set(allowed
  "formats/drivers.cpp|core/image.h"
  "core/image.cpp|platform/base/strings.h"
  "core/yield.cpp|resources/commands.h"
  "shell/crop.cpp|groups/slide_show.h"
  "resources/main_menu.h|platform/window/menu.h"
  "groups/sound.cpp|platform/sound/sound.h"
  "platform/sound/sound.cpp|platform/base/strings.h"
  "platform/qt/qt_host.cpp|platform/window/host.h")
set(refused
  "core/image.cpp|formats/format_table.h"
  "core/yield.cpp|resources/main_menu.h"
  "formats/gif_reader.cpp|groups/slide_show.h"
  "groups/drops.cpp|shell/shell.h"
  "formats/bmp_reader.cpp|shell/shell.h"
  "platform/base/file.h|resources/logos.h"
  "platform/window/window.cpp|core/display.h"
  "resources/main_menu.cpp|core/display.h"
  "core/image.cpp|<QImage>"
  "shell/painting.cpp|<QtGui>"
  "formats/gif_reader.cpp|<pulse/simple.h>"
  "platform/window/window.cpp|<pulse/simple.h>"
  "platform/base/file.cpp|platform/window/window.h"
  "platform/window/host.cpp|platform/sound/sound.h"
  "platform/sound/sound.cpp|platform/window/window.h"
  "platform/qt/qt_host.cpp|platform/sound/sound.h")

function(run_check pair out)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  file(REMOVE_RECURSE ${WORK_DIR})
  if(header MATCHES "^<")
    file(WRITE ${WORK_DIR}/${file} "#include ${header}\n")
  else()
    file(WRITE ${WORK_DIR}/${file} "#include \"${header}\"\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(faults "")
foreach(pair ${allowed})
  run_check("${pair}" result)
  if(NOT result EQUAL 0)
    string(APPEND faults "refused an allowed include: ${pair}\n")
  endif()
endforeach()
foreach(pair ${refused})
  run_check("${pair}" result)
  if(result EQUAL 0)
    string(APPEND faults "let through: ${pair}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
