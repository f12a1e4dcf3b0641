# libFuzzer targets: the movement file reader and the parse of stored results.
dozadi_fuzz_library(padwick_model_fuzz
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/core/Movement.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/core/cContractDetails.cpp
    ${CMAKE_SOURCE_DIR}/Dozadi/Cardlowe/model/CountedStrings.cpp
  LIBS dz_base dozadi_shared dz_runtime)

dozadi_add_fuzzer(padwick_fuzz_infofile
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/InfoFileFuzz.cpp
  LIBS padwick_model_fuzz)
dozadi_add_fuzzer(padwick_fuzz_resultdata
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ResultDataFuzz.cpp
  LIBS padwick_model_fuzz)
