# The demo ./play runs without a display, with the player's data folders
# pointed into WORK: it must write its screenshot, report and data into its
# own folder and leave the player's saved game alone.
#
#   -DBURROW=<burrow binary> -DDEMO=<scripts/demo.sh> -DWORK=<scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/run_helpers.cmake)
require_defines(BURROW DEMO WORK)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/xdg)
run_or_fail("the demo" ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY HOME=${WORK}/home
            XDG_DATA_HOME=${WORK}/xdg bash ${DEMO} ${BURROW} ${WORK}/demo)
foreach(f demo/report.json demo/last-frame.png demo/data/player-data.sqlite)
  if(NOT EXISTS ${WORK}/${f})
    message(FATAL_ERROR "the demo did not write ${f}\n${out}\n${err}")
  endif()
endforeach()
file(GLOB_RECURSE touched ${WORK}/home/* ${WORK}/xdg/*)
if(touched)
  message(FATAL_ERROR "the demo wrote into the player's data: ${touched}")
endif()
