# Shared compile settings and helpers for one-library-per-folder targets.

add_library(gw_options INTERFACE)
target_compile_options(gw_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O2 and above reports -Wrestrict on plain std::string concatenation (a known false
# positive in its string inlining); nothing in our code can trigger the real fault it guards.
target_compile_options(gw_options INTERFACE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
# Every library is built position-independent; without this GCC treats each exported function as
# replaceable at load time and inlines none of them, even inside its own library.
target_compile_options(gw_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)
if(GW_WERROR)
  target_compile_options(gw_options INTERFACE -Werror)
endif()
if(GW_SANITIZE)
  # Libraries at -O1 keep the instrumented tests quick to run; test sources at -O0, since the
  # optimiser takes most of a sanitized build's time on large test files and gains them little.
  # Line tables are all the sanitizers' stack traces need.
  target_compile_options(gw_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined -g1
                                              $<IF:$<BOOL:$<TARGET_PROPERTY:GW_TEST_TARGET>>,-O0,-O1>)
  target_link_options(gw_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz build instruments every library for libFuzzer's coverage and the sanitizers; the fuzz
# targets link libFuzzer itself.
if(GW_FUZZ)
  target_compile_options(gw_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined -O1)
  target_link_options(gw_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(gw_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(gw_options INTERFACE GW_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")

# gw_library(<name> SOURCES ... DEPS ...): a static library for one folder.
function(gw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC gw_options ${ARG_DEPS})
endfunction()

# gw_test(<name> SOURCES ... DEPS ... [LABELS ...]): one GoogleTest executable per module.
function(gw_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES GW_TEST_TARGET ON)
  target_link_libraries(${name} PRIVATE gw_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # SERIAL: tests that drive a real window with timed input run alone, so a loaded machine cannot
  # starve their frames.
  set(_serial FALSE)
  if(ARG_SERIAL)
    set(_serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" RUN_SERIAL ${_serial})
endfunction()

# gw_add_subdirectories(<folder>...): adds each listed folder that has a CMakeLists.txt, in the given
# order, so a module lands by creating its folder.
function(gw_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
