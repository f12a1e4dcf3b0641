# Runs the faulty fuzz target under the replay main (cmake -P): over a
# harmless corpus it must pass; over a corpus with a crashing input it must
# fail, name the input and write it to the artifact; an escaped exception
# must fail it too.
function(replay corpus)
  file(REMOVE ${ARTIFACT})
  execute_process(COMMAND ${TARGET} -runs=50 -seed=1 -artifact=${ARTIFACT} ${DATA}/${corpus}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

replay(harmless)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a harmless corpus failed (${rc}): ${err}")
endif()

replay(crashes)
if(rc EQUAL 0)
  message(FATAL_ERROR "a crashing input passed")
endif()
if(NOT err MATCHES "the target crashed on input [^\n]*crashes/boom")
  message(FATAL_ERROR "the crash did not name its input: ${err}")
endif()
file(READ ${ARTIFACT} written)
if(NOT written STREQUAL "a boom here")
  message(FATAL_ERROR "the artifact holds \"${written}\", not the crashing input")
endif()

replay(throws)
if(rc EQUAL 0)
  message(FATAL_ERROR "an escaped exception passed")
endif()
if(NOT err MATCHES "an exception escaped the target")
  message(FATAL_ERROR "the escaped exception was not reported: ${err}")
endif()
