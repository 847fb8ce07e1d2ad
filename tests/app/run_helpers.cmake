# Shared by the test scripts here that run with cmake -P.

# Stops at once, naming the script, when a -D value it needs is missing.
function(require_defines)
  get_filename_component(script ${CMAKE_SCRIPT_MODE_FILE} NAME)
  foreach(v ${ARGN})
    if(NOT DEFINED ${v})
      message(FATAL_ERROR "${script} needs -D${v}=...")
    endif()
  endforeach()
endfunction()

# run_or_fail(WHAT COMMAND...): runs the command and stops with its output when it
# exits non-zero. A macro, so that rc, out and err stay readable afterwards.
macro(run_or_fail what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} exited with ${rc}\n${out}\n${err}")
  endif()
endmacro()
