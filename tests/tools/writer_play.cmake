# A sketch written by `burrow levels write --sketch` into a copy of the content
# loads through the game's own loader and plays: the autoplay bot wins it.
#
#   -DBURROW=<burrow binary> -DCONTENT=<the content folder> -DWORK=<scratch folder>
foreach(v BURROW CONTENT WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "writer_play.cmake needs -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
file(COPY ${CONTENT} DESTINATION ${WORK})
# Collect the five on the left, then beat the seven behind the rock band.
file(WRITE ${WORK}/sketch.json [=[{
 "crowds": [
  {"kind": "base", "x": 32, "y": 8, "count": 5},
  {"kind": "collect", "x": 12, "y": 22, "count": 5},
  {"kind": "enemy", "x": 44, "y": 46, "count": 7}
 ],
 "rock": [[20, 32, 40, 34]],
 "boulders": [[30, 20]]
}
]=])
execute_process(COMMAND ${BURROW} levels write --sketch ${WORK}/sketch.json --level 1 --out ${WORK}/content
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "levels write exited with ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env BURROW_CONTENT=${WORK}/content
                        ${BURROW} --headless --autoplay --level 0 --data-dir ${WORK}/data --report ${WORK}/report.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the written level did not run (exit ${rc})\n${out}\n${err}")
endif()
file(READ ${WORK}/report.json text)
string(JSON outcome GET "${text}" outcome)
if(NOT outcome STREQUAL "won")
  message(FATAL_ERROR "the written level ended \"${outcome}\", not won\n${text}")
endif()
message(STATUS "the written level: ${outcome}")

# The grader's par into a sketch and on into its template: `levels write --par`.
file(WRITE ${WORK}/grades.json [=[{"levels": [{"level": 2, "name": "levels/level03", "par": {"cells": 123, "survivors": 4}}]}]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env BURROW_CONTENT=${WORK}/content
                        ${BURROW} levels write --par ${WORK}/grades.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "levels write --par exited ${rc}\n${out}\n${err}")
endif()
file(READ ${WORK}/content/sketches/level03.json sketch)
string(JSON cells GET "${sketch}" par cells)
string(JSON survivors GET "${sketch}" par survivors)
file(READ ${WORK}/content/templates/levels/level03.json template)
string(FIND "${template}" "\"ParCells\": 123" at)
if(NOT cells EQUAL 123 OR NOT survivors EQUAL 4 OR at LESS 0)
  message(FATAL_ERROR "the par did not reach the sketch and the template:\n${sketch}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env BURROW_CONTENT=${WORK}/content ${BURROW} levels write --check
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "after --par the files do not match their sketches (exit ${rc})\n${out}\n${err}")
endif()
# A grade output that is not one is refused, naming the file; nothing changes.
file(WRITE ${WORK}/bad.json [=[{"levels": [{"name": "levels/level03"}]}]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env BURROW_CONTENT=${WORK}/content
                        ${BURROW} levels write --par ${WORK}/bad.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "${WORK}/bad.json: not a grade output" at)
if(NOT rc EQUAL 1 OR at LESS 0)
  message(FATAL_ERROR "a bad grade file: exit ${rc}\n${err}")
endif()
file(READ ${WORK}/content/sketches/level03.json again)
if(NOT again STREQUAL sketch)
  message(FATAL_ERROR "a bad grade file changed a sketch")
endif()
# A broken sketch stops the writer with the file and the field named.
file(WRITE ${WORK}/content/sketches/level04.json [=[{"crowds": [{"kind": "base", "x": 5, "y": 99, "count": 3}]}]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env BURROW_CONTENT=${WORK}/content ${BURROW} levels write
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "level04.json: crowds[0].y: wants 1..62, not 99" at)
if(NOT rc EQUAL 1 OR at LESS 0)
  message(FATAL_ERROR "a broken sketch: exit ${rc}\n${err}")
endif()
