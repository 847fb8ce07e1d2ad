# Runs the game headless against hostile copies of the shipped content: each
# must stop before the first frame with exit 2 and exactly one error line that
# names the fault. An untouched copy still plays (exit 0).
#
#   -DBURROW=<burrow binary> -DCONTENT=<content folder> -DWORK=<scratch folder>
foreach(v BURROW CONTENT WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "hostile_content.cmake needs -D${v}=...")
  endif()
endforeach()

set(level templates/levels/level01.json)
set(failures "")

# run_case(NAME EXPECTED_EXIT EXPECTED_TEXT ARGS...): plays the copy in ${WORK}/${NAME}/content.
function(run_case name code expected)
  set(dir ${WORK}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env BURROW_CONTENT=${dir}/content
                          ${BURROW} --headless --frames 2 --data-dir ${dir}/data ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # Count the tags alone: messages may hold ';', which CMake lists split on.
  string(REGEX MATCHALL "\\[error\\]" tags "${err}")
  list(LENGTH tags count)
  set(bad "")
  if(NOT rc EQUAL code)
    string(APPEND bad " exit ${rc}, expected ${code};")
  endif()
  if(code EQUAL 2 AND NOT count EQUAL 1)
    string(APPEND bad " ${count} error lines, expected 1;")
  endif()
  if(NOT expected STREQUAL "")
    string(FIND "${err}" "${expected}" at)
    if(at LESS 0)
      string(APPEND bad " no \"${expected}\" in the output;")
    endif()
  endif()
  if(bad)
    set(failures "${failures}\n${name}:${bad}\n${err}" PARENT_SCOPE)
  else()
    message(STATUS "${name}: exit ${rc}\n${err}")
  endif()
endfunction()

# fresh_copy(NAME): a copy of the shipped content for one case.
function(fresh_copy name)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(MAKE_DIRECTORY ${WORK}/${name}/data)
  file(COPY ${CONTENT}/ DESTINATION ${WORK}/${name}/content)
endfunction()

# edit(NAME FILE REGEX REPLACEMENT): rewrites a file of a case's copy.
function(edit name rel regex replacement)
  set(path ${WORK}/${name}/content/${rel})
  file(READ ${path} text)
  string(REGEX REPLACE "${regex}" "${replacement}" changed "${text}")
  if(changed STREQUAL text)
    message(FATAL_ERROR "${name}: '${regex}' not found in ${rel}")
  endif()
  file(WRITE ${path} "${changed}")
endfunction()

fresh_copy(untouched)
run_case(untouched 0 "")

fresh_copy(unsafe_scene)
run_case(unsafe_scene 2 "scene name '../x' refused" --scene ../x)

fresh_copy(broken_board_data)
file(WRITE ${WORK}/broken_board_data/content/boards/level01.json "{\"map\": [\"..\",\n\".x\"]}\n")
run_case(broken_board_data 2 "boards/level01.json: line 2: row 1, column 1: unknown character 'x'")

fresh_copy(missing_board_data)
file(REMOVE ${WORK}/missing_board_data/content/boards/level01.json)
run_case(missing_board_data 2 "boards/level01.json: cannot be read")

fresh_copy(repeated_key)
edit(repeated_key ${level} "\"AmountOnRow\": 64," "\"AmountOnRow\": 64, \"AmountOnRow\": 8,")
run_case(repeated_key 2 "level01.json: line 74: the key \"AmountOnRow\" appears twice")

fresh_copy(enum_number)
edit(enum_number ${level} "\"CellType\": \"[A-Za-z]+\"" "\"CellType\": 99")
run_case(enum_number 2 "field 'CellType': value 99 is not one of the enum's values")

fresh_copy(huge_board)
edit(huge_board ${level} "\"AmountOnRow\": 64," "\"AmountOnRow\": 1024,")
run_case(huge_board 2 "field 'AmountOnRow': 1024 builds 1.04858e+06 objects")

fresh_copy(multiplying_counts)
file(WRITE ${WORK}/multiplying_counts/content/templates/many.json
     "{\"objects\": [{\"id\": \"many\", \"children\": [{\"id\": \"kid\", \"count\": 10000}]}]}\n")
edit(multiplying_counts ${level} "\"children\": \\[" "\"children\": [{\"id\": \"many\", \"template\": \"many\", \"count\": 10000}, ")
run_case(multiplying_counts 2 "object 'many': count: 10000 copies of 10001 objects each")

# Files that are not files: looked at before they are read (a link to a
# device would fill the memory, a FIFO hang the load). Only our own link and
# FIFO are made; the device is never written.
fresh_copy(template_to_dev_zero)
file(REMOVE ${WORK}/template_to_dev_zero/content/${level})
file(CREATE_LINK /dev/zero ${WORK}/template_to_dev_zero/content/${level} SYMBOLIC)
run_case(template_to_dev_zero 2 "level01.json: is a device, not a file that can be read")

fresh_copy(board_data_fifo)
file(REMOVE ${WORK}/board_data_fifo/content/boards/level01.json)
execute_process(COMMAND mkfifo ${WORK}/board_data_fifo/content/boards/level01.json RESULT_VARIABLE made)
if(made EQUAL 0)
  run_case(board_data_fifo 2 "boards/level01.json: is a FIFO, not a file that can be read")
endif()

if(failures)
  message(FATAL_ERROR "hostile content was not refused as it should be:${failures}")
endif()
