# burrow_library(NAME DEPS...) builds every .cpp of the calling folder into the
# static library burrow_NAME.
function(burrow_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(burrow_${name} STATIC ${srcs})
    target_link_libraries(burrow_${name} PUBLIC ${ARGN})
    set_property(GLOBAL APPEND PROPERTY BURROW_STATIC_LIBS burrow_${name})
  else()
    add_library(burrow_${name} INTERFACE)
    target_link_libraries(burrow_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# burrow_test(NAME SOURCES... LIBS ...) makes one GoogleTest program and
# registers its cases with CTest.
include(GoogleTest)
find_package(GTest REQUIRED)
# Components register themselves from static initialisers; content names
# them, code may not, so programs that load content take every object file of
# every library (the normal link after it then adds nothing twice).
function(burrow_link_everything target)
  get_property(libs GLOBAL PROPERTY BURROW_STATIC_LIBS)
  set(files "")
  foreach(lib ${libs})
    list(APPEND files $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_options(${target} PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive)
  target_link_libraries(${target} PRIVATE ${libs} ${libs})
  if(libs)
    add_dependencies(${target} ${libs})
  endif()
endfunction()

# burrow_test(NAME SOURCES... LIBS ... [WHOLE] [SLOW] [LOCK resource]) makes
# one GoogleTest program and registers its cases with CTest; WHOLE links every
# library (for tests that load content by component name); SLOW labels its
# cases `slow` (whole levels, crash loops: the sanitizer run skips them but
# one); LOCK keeps its cases from running alongside others holding the same
# resource (windows that move the one pointer of the display).
function(burrow_test name)
  cmake_parse_arguments(T "WHOLE;SLOW" "LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(T_WHOLE)
    burrow_link_everything(${name})
  endif()
  if(T_SLOW)
    set(label slow)
  else()
    set(label fast)
  endif()
  if(T_LOCK)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} RESOURCE_LOCK ${T_LOCK})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
  endif()
endfunction()
