# burrow_library(NAME DEPS...) builds every .cpp of the calling folder into the
# static library burrow_NAME.
function(burrow_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(burrow_${name} STATIC ${srcs})
    target_link_libraries(burrow_${name} PUBLIC ${ARGN})
  else()
    add_library(burrow_${name} INTERFACE)
    target_link_libraries(burrow_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# burrow_test(NAME SOURCES... LIBS ...) makes one GoogleTest program and
# registers its cases with CTest.
include(GoogleTest)
find_package(GTest REQUIRED)
function(burrow_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fast)
endfunction()
