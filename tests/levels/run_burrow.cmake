# Runs the game headless on one level from a fresh data folder and checks the
# outcome in its report. With REPEAT, runs it twice (each from a fresh folder)
# and requires the two reports to be the same.
#
#   -DBURROW=<burrow binary> -DLEVEL=<zero-based index> -DWORK=<scratch folder>
#   -DEXPECT=won|lost [-DAUTOPLAY=1] [-DINPUT=<pointer script>] [-DFRAMES=N] [-DREPEAT=1]
# With -DPLANNER=1 the grader's planner plays instead (`levels play --persona
# planner`, planning on the level as it loads) and its outcome is checked.
foreach(v BURROW LEVEL WORK EXPECT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "run_burrow.cmake needs -D${v}=...")
  endif()
endforeach()

if(PLANNER)
  execute_process(COMMAND ${BURROW} levels play --level ${LEVEL} --persona planner --seed 1
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "burrow levels play --level ${LEVEL} exited with ${rc}\n${out}\n${err}")
  endif()
  string(JSON outcome ERROR_VARIABLE jsonError GET "${out}" outcome)
  if(jsonError)
    message(FATAL_ERROR "level ${LEVEL}: the planner's run answered no outcome: ${jsonError}\n${out}\n${err}")
  endif()
  message(STATUS "level ${LEVEL}, planner: ${out}")
  if(NOT outcome STREQUAL EXPECT)
    message(FATAL_ERROR "level ${LEVEL}: expected \"${EXPECT}\", the planner's run ended \"${outcome}\"\n${out}\n${err}")
  endif()
  return()
endif()

set(args --headless --level ${LEVEL})
if(AUTOPLAY)
  list(APPEND args --autoplay)
endif()
if(DEFINED INPUT)
  list(APPEND args --input ${INPUT})
endif()
if(DEFINED FRAMES)
  list(APPEND args --frames ${FRAMES})
endif()

set(runs 1)
if(REPEAT)
  set(runs 2)
endif()

file(REMOVE_RECURSE ${WORK})
foreach(run RANGE 1 ${runs})
  set(data ${WORK}/data${run})
  set(report ${WORK}/report${run}.json)
  file(MAKE_DIRECTORY ${data})
  execute_process(COMMAND ${BURROW} ${args} --data-dir ${data} --report ${report}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "burrow ${args} exited with ${rc}\n${out}\n${err}")
  endif()
  file(READ ${report} text)
  string(JSON outcome ERROR_VARIABLE jsonError GET "${text}" outcome)
  if(jsonError)
    message(FATAL_ERROR "level ${LEVEL}: unreadable report ${report}: ${jsonError}\n${text}")
  endif()
  string(JSON frames GET "${text}" frames)
  string(JSON dug GET "${text}" board dug)
  message(STATUS "level ${LEVEL} run ${run}: ${outcome} after ${frames} frames, ${dug} cells dug")
  if(NOT outcome STREQUAL EXPECT)
    message(FATAL_ERROR "level ${LEVEL}: expected \"${EXPECT}\", the run ended \"${outcome}\" after ${frames} frames\n${err}")
  endif()
  set(report_text${run} "${text}")
endforeach()

if(REPEAT AND NOT report_text1 STREQUAL report_text2)
  message(FATAL_ERROR "level ${LEVEL}: the same replay gave two different reports:\n${report_text1}\n---\n${report_text2}")
endif()
