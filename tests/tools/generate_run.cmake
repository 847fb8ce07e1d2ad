# `burrow levels generate` and `burrow levels write` on the command line: bad
# flags are refused with exit 2 and a message naming the flag; a real run
# (candidates graded by the game's own grader) keeps a level, and a second
# run of the same seed and tier writes the same files byte for byte.
#
#   -DBURROW=<burrow binary> -DWORK=<scratch folder>
foreach(v BURROW WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "generate_run.cmake needs -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Each case: the arguments (separated by ^) and a part of the message.
set(cases
  "generate|give --seed, --tier and --out"
  "generate^--seed^1^--tier^2|give --seed, --tier and --out"
  "generate^--seed^x^--tier^2^--out^${WORK}/x|--seed wants a number"
  "generate^--seed^1^--tier^11^--out^${WORK}/x|--tier wants a number 2..10"
  "generate^--seed^1^--tier^1^--out^${WORK}/x|--tier wants a number 2..10"
  "generate^--seed^1^--tier^3^--count^0^--out^${WORK}/x|--count wants a number 1..1000"
  "generate^--seed^1^--tier^3^--out|--out needs a folder"
  "generate^--seed^1^--tier^3^--colour^red^--out^${WORK}/x|unknown option '--colour'"
  "generate^--seed^1^--tier^3^--rule^maybe^--out^${WORK}/x|--rule wants loses or wins"
  "write^--check^--par^g.json|--check writes nothing"
  "write^--level^0|--level wants a level number"
  "write^--sketch^s.json|--sketch, --level and --out go together"
  "write^--fast|bad argument '--fast'")
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" bar)
  string(SUBSTRING "${c}" 0 ${bar} words)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${c}" ${bar} -1 says)
  string(REPLACE "^" ";" parts "${words}")
  execute_process(COMMAND ${BURROW} levels ${parts} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "levels ${parts}: exit ${rc}, not 2\n${out}\n${err}")
  endif()
  string(FIND "${err}" "${says}" at)
  if(at LESS 0)
    message(FATAL_ERROR "levels ${parts}: the message does not say \"${says}\":\n${err}")
  endif()
endforeach()
if(EXISTS ${WORK}/x)
  message(FATAL_ERROR "a refused run wrote ${WORK}/x")
endif()

# Graded against the ten levels of the base rules only: a copy of the content
# whose list stops there, so the shipped levels after them (which a tier-2
# candidate may come near) do not decide this run.
set(content ${WORK}/content)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/../../content/ DESTINATION ${content})
file(READ ${content}/scenes/main.json scene)
string(REGEX MATCH "\"Levels\": \\[[^]]*\\]" list "${scene}")
string(REGEX MATCHALL "\"@levels/level(0[1-9]|10)\"" first "${list}")
string(JOIN ", " first ${first})
string(REPLACE "${list}" "\"Levels\": [${first}]" scene "${scene}")
file(WRITE ${content}/scenes/main.json "${scene}")
set(ENV{BURROW_CONTENT} ${content})

foreach(run one two)
  execute_process(COMMAND ${BURROW} levels generate --seed 4 --tier 2 --count 1 --players 2 --jobs 4
                          --out ${WORK}/${run}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "run ${run}:\n${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "levels generate exited ${rc}\n${out}\n${err}")
  endif()
  string(REGEX MATCH "gen_t2_s4_[0-9]+: kept" kept "${out}")
  if(NOT kept)
    message(FATAL_ERROR "no candidate line says kept:\n${out}")
  endif()
  file(GLOB_RECURSE files_${run} RELATIVE ${WORK}/${run} ${WORK}/${run}/*)
endforeach()
list(LENGTH files_one count)
if(NOT count EQUAL 3 OR NOT "${files_one}" STREQUAL "${files_two}")
  message(FATAL_ERROR "the two runs wrote different files:\n${files_one}\n${files_two}")
endif()
foreach(f IN LISTS files_one)
  file(READ ${WORK}/one/${f} a)
  file(READ ${WORK}/two/${f} b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${f} differs between two runs of the same seed and tier")
  endif()
endforeach()
