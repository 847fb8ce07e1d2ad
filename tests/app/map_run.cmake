# The level map by scripted pointer, from a fresh data folder whose player has
# won levels 1 to 6: a run that opens the map and ends on it (screenshot), and
# a run that replays level 6 (index 5) from it, whose reports name that level
# while the stored progress stays where it was.
#
#   -DBURROW=<burrow binary> -DWORK=<scratch folder> -DOPEN=<script> -DREPLAY=<script>
foreach(v BURROW WORK OPEN REPLAY)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "map_run.cmake needs -D${v}=...")
  endif()
endforeach()

function(prefs data)
  execute_process(COMMAND ${BURROW} prefs --data-dir ${data} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "burrow prefs ${ARGN} exited with ${rc}\n${out}\n${err}")
  endif()
  set(prefs_out "${out}" PARENT_SCOPE)
endfunction()

function(run name input frames)
  set(data ${WORK}/${name})
  file(REMOVE_RECURSE ${data})
  file(MAKE_DIRECTORY ${data})
  prefs(${data} set FurthestLevel 6)
  prefs(${data} set current_level 6)
  prefs(${data} set Stars5 2)
  set(args --headless --data-dir ${data} --input ${input} --frames ${frames} --size 720x1280
           --report ${data}/report.json --screenshot ${data}/shot.png)
  execute_process(COMMAND ${BURROW} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "burrow ${args} exited with ${rc}\n${out}\n${err}")
  endif()
  if(NOT EXISTS ${data}/shot.png)
    message(FATAL_ERROR "${name}: no screenshot")
  endif()
  file(READ ${data}/report.json text)
  set(report "${text}" PARENT_SCOPE)
endfunction()

# Open: the map shows and nothing else happens (the level is still waiting).
run(open ${OPEN} 60)
string(JSON outcome GET "${report}" outcome)
string(JSON level GET "${report}" level)
string(JSON dug GET "${report}" board dug)
if(NOT outcome STREQUAL "running" OR NOT level EQUAL 6)
  message(FATAL_ERROR "open: ${outcome} at level ${level}, expected running at 6")
endif()
file(SIZE ${WORK}/open/shot.png size)
if(size LESS 10000)
  message(FATAL_ERROR "open: the screenshot holds ${size} bytes: nothing drawn")
endif()

# Replay: the first scene comes back with level index 5; its start report
# names it (start reports count from 2) and the store marks the replay.
run(replay ${REPLAY} 90)
string(JSON level GET "${report}" level)
if(NOT level EQUAL 5)
  message(FATAL_ERROR "replay: the report's level is ${level}, expected 5")
endif()
string(JSON events LENGTH "${report}" analytics)
math(EXPR last "${events} - 2")
string(JSON name GET "${report}" analytics ${last} name)
string(JSON started GET "${report}" analytics ${last} params level)
if(NOT name STREQUAL "level_start" OR NOT started EQUAL 7)
  message(FATAL_ERROR "replay: the last start report is ${name} ${started}, expected level_start 7\n${report}")
endif()
prefs(${WORK}/replay get FurthestLevel)
if(NOT prefs_out STREQUAL "6")
  message(FATAL_ERROR "replay: FurthestLevel is ${prefs_out}, expected 6")
endif()
prefs(${WORK}/replay get ReplayLevel)
if(NOT prefs_out STREQUAL "5")
  message(FATAL_ERROR "replay: ReplayLevel is ${prefs_out}, expected 5")
endif()
message(STATUS "the map opened headless and replayed level 6")
