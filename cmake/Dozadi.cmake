# Build helpers shared by every folder of the suite.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# dozadi_add_tests(<name> LABEL <folder> SOURCES ... [LIBS ...] [QT])
# One GoogleTest executable, run by CTest under the folder's label, headless,
# each executable with a prefix of its own under the build folder, so that no
# test touches a user's data (tests that need a fresh one use TempPrefix), and
# with no session bus, so that none reaches the user's desktop or keyring
# (tests that need one start their own).
function(dozadi_add_tests name)
  cmake_parse_arguments(T "QT" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(T_QT)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  _dozadi_test_properties(${name} "${T_LABEL}" ${T_TIMEOUT})
endfunction()

# The test's label, time limit and environment, shared by every kind of test.
function(_dozadi_test_properties name label timeout)
  set_tests_properties(${name} PROPERTIES
    LABELS "${label}"
    TIMEOUT ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DOZADI_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;DOZADI_BUILD_DIR=${CMAKE_BINARY_DIR};DOZADI_PREFIX=${CMAKE_BINARY_DIR}/test-prefix/${name};DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dozadi-no-bus")
endfunction()

# Subfolders that hold a CMakeLists.txt are added in name order.
function(dozadi_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child STREQUAL "tests")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# dozadi_version_block(): stamps a target's version block.
include(${CMAKE_CURRENT_LIST_DIR}/DozadiVersion.cmake)

# Fuzz targets. Each is declared once, beside the code it feeds:
#
#   dozadi_add_fuzzer(<name> SOURCE <file> LABEL <folder> CORPUS <folder of seeds>
#                     LIBS <code under test>... [WITH <other libraries>...] [DEFINITIONS ...]
#                     [RUNS <inputs generated, for a slow target>])
#
# SOURCE defines LLVMFuzzerTestOneInput. In the ordinary build <name> is that
# function under a replay main (platform/testing/FuzzReplay.cpp): CTest runs it,
# under the folder's label, over the seed corpus and DOZADI_FUZZ_RUNS inputs
# mutated from it with a fixed seed, so a reader that crashes, aborts or throws
# on one of them fails the tests, and a target that no longer builds fails the
# build. With clang and -DDOZADI_FUZZ=ON <name> is a libFuzzer program instead,
# for long runs (`build/bin/<name> <corpus>`): the libraries named in LIBS are
# compiled again, from their own targets' sources and settings, with the
# fuzzer's coverage and the address and undefined-behaviour sanitizers, and
# the test runs libFuzzer for as many inputs from the same corpus (what it
# finds goes to <name>.found in the build folder, never into the corpus).
set(DOZADI_FUZZ_RUNS 3000 CACHE STRING "Inputs generated for each fuzz target's test run")
set(DOZADI_FUZZ_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -g)

if(DOZADI_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "DOZADI_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

function(dozadi_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;LABEL;CORPUS;RUNS" "LIBS;WITH;DEFINITIONS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS ${DOZADI_FUZZ_RUNS})
  endif()
  get_filename_component(source ${F_SOURCE} ABSOLUTE)
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "Fuzz target ${name}: no seed corpus at ${corpus}")
  endif()
  if(DOZADI_FUZZ)
    # The libraries under test may belong to folders read later: the program
    # is made once every folder has been read (_dozadi_make_libfuzzers).
    set_property(GLOBAL APPEND PROPERTY DOZADI_LIBFUZZERS ${name})
    set_property(GLOBAL PROPERTY DOZADI_LIBFUZZER_${name}_SOURCE ${source})
    set_property(GLOBAL PROPERTY DOZADI_LIBFUZZER_${name}_LIBS ${F_LIBS})
    set_property(GLOBAL PROPERTY DOZADI_LIBFUZZER_${name}_WITH ${F_WITH})
    set_property(GLOBAL PROPERTY DOZADI_LIBFUZZER_${name}_DEFINITIONS ${F_DEFINITIONS})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}.found)
    add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/bin/${name} -seed=1 -runs=${F_RUNS}
      -max_len=4096 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}.
      ${CMAKE_CURRENT_BINARY_DIR}/${name}.found ${corpus})
  else()
    add_executable(${name} ${source})
    target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
    target_link_libraries(${name} PRIVATE dz_fuzz_replay ${F_LIBS} ${F_WITH})
    add_test(NAME ${name} COMMAND ${name} -seed=1 -runs=${F_RUNS} -max_len=4096
      -artifact=${CMAKE_CURRENT_BINARY_DIR}/${name}.crash ${corpus})
  endif()
  _dozadi_test_properties(${name} "${F_LABEL}" 300)
endfunction()

# A copy of a static library compiled with the fuzzer's instrumentation:
# the same sources, include folders, definitions and libraries as the
# library itself, so that the copy cannot drift from it. It comes first on
# the fuzzer's link line, so the library's own objects are never pulled.
function(_dozadi_instrumented lib out)
  if(NOT TARGET ${lib})
    message(FATAL_ERROR "Fuzz target: no library ${lib}")
  endif()
  get_target_property(type ${lib} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    set(${out} ${lib} PARENT_SCOPE)
    return()
  endif()
  set(copy ${lib}_fuzz_instrumented)
  if(NOT TARGET ${copy})
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    set(absolute)
    foreach(src IN LISTS sources)
      if(IS_ABSOLUTE ${src})
        list(APPEND absolute ${src})
      else()
        list(APPEND absolute ${dir}/${src})
      endif()
    endforeach()
    add_library(${copy} STATIC ${absolute})
    foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS AUTOMOC AUTOUIC AUTORCC)
      get_target_property(value ${lib} ${prop})
      if(value)
        set_property(TARGET ${copy} PROPERTY ${prop} ${value})
      endif()
    endforeach()
    target_compile_options(${copy} PRIVATE -fsanitize=fuzzer-no-link ${DOZADI_FUZZ_FLAGS})
    # Its libraries too, for their include folders; a package's imported
    # target known only in the library's own folder is reached through the
    # library itself.
    get_target_property(links ${lib} LINK_LIBRARIES)
    set(visible)
    foreach(link IN LISTS links)
      if(TARGET ${link} OR NOT link MATCHES "::")
        list(APPEND visible ${link})
      endif()
    endforeach()
    target_link_libraries(${copy} PUBLIC ${lib} PRIVATE ${visible})
  endif()
  set(${out} ${copy} PARENT_SCOPE)
endfunction()

function(_dozadi_make_libfuzzers)
  get_property(names GLOBAL PROPERTY DOZADI_LIBFUZZERS)
  foreach(name IN LISTS names)
    foreach(part SOURCE LIBS WITH DEFINITIONS)
      get_property(${part} GLOBAL PROPERTY DOZADI_LIBFUZZER_${name}_${part})
    endforeach()
    set(instrumented)
    foreach(lib IN LISTS LIBS)
      _dozadi_instrumented(${lib} copy)
      list(APPEND instrumented ${copy})
    endforeach()
    add_executable(${name} ${SOURCE})
    target_compile_definitions(${name} PRIVATE ${DEFINITIONS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${DOZADI_FUZZ_FLAGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${instrumented} ${WITH})
  endforeach()
endfunction()

if(DOZADI_FUZZ)
  cmake_language(DEFER CALL _dozadi_make_libfuzzers)
endif()
