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
