# The demo ./play runs without a display, with the player's data folders
# pointed into WORK: it must write its screenshot, report and data into its
# own folder and leave the player's saved game alone.
#
#   -DBURROW=<burrow binary> -DDEMO=<scripts/demo.sh> -DWORK=<scratch folder>
foreach(v BURROW DEMO WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "play_demo.cmake needs -D${v}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/xdg)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY HOME=${WORK}/home
                        XDG_DATA_HOME=${WORK}/xdg bash ${DEMO} ${BURROW} ${WORK}/demo
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo exited with ${rc}\n${out}\n${err}")
endif()
foreach(f demo/report.json demo/last-frame.png demo/data/player-data.sqlite)
  if(NOT EXISTS ${WORK}/${f})
    message(FATAL_ERROR "the demo did not write ${f}\n${out}\n${err}")
  endif()
endforeach()
file(GLOB_RECURSE touched ${WORK}/home/* ${WORK}/xdg/*)
if(touched)
  message(FATAL_ERROR "the demo wrote into the player's data: ${touched}")
endif()
