# The editor on a 1920 x 1080 screen (under xvfb-run): its report says where
# the game view and the panels were, and no panel covers the view, which has
# a phone's 9:16 shape.
#
#   -DBURROW=<burrow binary> -DXVFB_RUN=<xvfb-run> -DWORK=<scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/run_helpers.cmake)
require_defines(BURROW XVFB_RUN WORK)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(report ${WORK}/editor.json)
run_or_fail("the editor run" ${XVFB_RUN} -a -s "-screen 0 1920x1080x24" ${BURROW} --editor --level 4 --frames 240
            --data-dir ${WORK}/data --report ${report})
if(NOT EXISTS ${report})
  message(FATAL_ERROR "the editor run wrote no report\n${err}")
endif()
file(READ ${report} text)

# [x, y, w, h] of one rectangle, in whole pixels.
function(rect json prefix)
  foreach(i 0 1 2 3)
    string(JSON v GET "${json}" ${i})
    string(REGEX REPLACE "\\..*$" "" v "${v}")
    set(${prefix}${i} ${v} PARENT_SCOPE)
  endforeach()
endfunction()

string(JSON view GET "${text}" editor gameViewport)
rect("${view}" g)
if(g2 LESS 100 OR g3 LESS 100)
  message(FATAL_ERROR "the game view is too small: ${view}")
endif()
# Width over height within 2 % of 9 / 16.
math(EXPR off "${g2} * 16 - ${g3} * 9")
if(off LESS 0)
  math(EXPR off "-${off}")
endif()
math(EXPR allowed "${g3} * 9 * 2 / 100")
if(off GREATER allowed)
  message(FATAL_ERROR "the game view ${view} is not 9:16")
endif()

string(JSON count LENGTH "${text}" editor panels)
if(count LESS 4)
  message(FATAL_ERROR "expected the tree, inspector, control panel and log, got ${count} panels")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON panel GET "${text}" editor panels ${i})
  rect("${panel}" p)
  math(EXPR gx1 "${g0} + ${g2}")
  math(EXPR gy1 "${g1} + ${g3}")
  math(EXPR px1 "${p0} + ${p2}")
  math(EXPR py1 "${p1} + ${p3}")
  if(p0 LESS gx1 AND g0 LESS px1 AND p1 LESS gy1 AND g1 LESS py1)
    message(FATAL_ERROR "panel ${panel} covers the game view ${view}")
  endif()
endforeach()
message(STATUS "game view ${view}, ${count} panels beside it")
