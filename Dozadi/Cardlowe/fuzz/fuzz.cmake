# libFuzzer targets, one per hand-record reader.
dozadi_fuzz_library(cardlowe_model_fuzz
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/model/BoardLabels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/CountedStrings.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/Internal.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/XmlLibrary.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/cHand.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/cHandFormats.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/cHandSet.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/model/HandSetFiles.cpp
  LIBS dz_base dozadi_shared dz_runtime dz_fs)

foreach(_reader IN ITEMS native:1 xml:2 pbn:3 dup:4 dlm:5 clipboard:6)
  string(REPLACE ":" ";" _pair ${_reader})
  list(GET _pair 0 _name)
  list(GET _pair 1 _number)
  dozadi_add_fuzzer(cardlowe_fuzz_${_name}
    SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ReaderFuzz.cpp
    DEFINITIONS CARDLOWE_FUZZ_READER=${_number}
    LIBS cardlowe_model_fuzz)
endforeach()
