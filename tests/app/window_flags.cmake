# Plays level 2 in a window (under xvfb-run) three ways for the same number of
# frames: untouched, with the bot, and with a recorded pointer. The bot and
# the recording must dig on screen as they do headless, and each run writes
# its report.
#
#   -DBURROW=<burrow binary> -DXVFB_RUN=<xvfb-run> -DINPUT=<pointer script> -DWORK=<scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/run_helpers.cmake)
require_defines(BURROW XVFB_RUN INPUT WORK)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(names plain autoplay input)
set(flags_plain "")
set(flags_autoplay --autoplay)
set(flags_input --input ${INPUT})
foreach(name ${names})
  set(report ${WORK}/${name}.json)
  run_or_fail("window run '${name}'" ${XVFB_RUN} -a -s "-screen 0 1280x1400x24" ${BURROW} --level 1 --frames 240
              ${flags_${name}} --data-dir ${WORK}/data-${name} --report ${report})
  if(NOT EXISTS ${report})
    message(FATAL_ERROR "window run '${name}' wrote no report\n${err}")
  endif()
  file(READ ${report} text)
  string(JSON dug_${name} GET "${text}" board dug)
  message(STATUS "window run ${name}: ${dug_${name}} cells dug")
endforeach()
foreach(name autoplay input)
  if(NOT dug_${name} GREATER dug_plain)
    message(FATAL_ERROR "--${name} in a window dug nothing: ${dug_${name}} cells dug, ${dug_plain} untouched")
  endif()
endforeach()

# A screenshot that cannot be written (onto a full device, through a link of
# our own) ends the window run with exit 1, and the device stays a device.
if(EXISTS /dev/full)
  file(CREATE_LINK /dev/full ${WORK}/full.png SYMBOLIC)
  execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1400x24" ${BURROW} --level 1 --frames 10
                          --data-dir ${WORK}/data-full --screenshot ${WORK}/full.png
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "No space left on device")
    message(FATAL_ERROR "a screenshot onto a full device: exit ${rc}, expected 1\n${err}")
  endif()
  if(IS_SYMLINK ${WORK}/full.png)
    message(STATUS "window screenshot onto a full device: exit 1")
  else()
    message(FATAL_ERROR "the screenshot's link was replaced")
  endif()
endif()
