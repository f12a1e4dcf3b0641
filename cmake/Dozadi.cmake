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
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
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

# Fuzz targets (configure with clang and -DDOZADI_FUZZ=ON). The code under test
# is compiled again with the fuzzer's instrumentation and the address and
# undefined-behaviour sanitizers.
set(DOZADI_FUZZ_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -g)

# dozadi_fuzz_library(<name> SOURCES ... LIBS ...)
function(dozadi_fuzz_library name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link ${DOZADI_FUZZ_FLAGS})
  target_link_libraries(${name} PUBLIC ${F_LIBS})
endfunction()

# dozadi_add_fuzzer(<name> SOURCE <file> LIBS ... [DEFINITIONS ...])
function(dozadi_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${F_SOURCE})
  target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${DOZADI_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
