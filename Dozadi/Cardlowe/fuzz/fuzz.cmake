# libFuzzer targets, one per hand-record reader (configure with clang and
# -DDOZADI_FUZZ=ON). The model is compiled again with the fuzzer's
# instrumentation and the address and undefined-behaviour sanitizers.
set(_cardlowe_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)

add_library(cardlowe_model_fuzz STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/model/BoardLabels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/CountedStrings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/Internal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/XmlLibrary.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/cHand.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/cHandFormats.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/cHandSet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/model/HandSetFiles.cpp
)
target_compile_options(cardlowe_model_fuzz PRIVATE ${_cardlowe_fuzz_flags})
target_link_libraries(cardlowe_model_fuzz PUBLIC dz_base dozadi_shared dz_runtime dz_fs)

foreach(_reader IN ITEMS native:1 xml:2 pbn:3 dup:4 dlm:5 clipboard:6)
  string(REPLACE ":" ";" _pair ${_reader})
  list(GET _pair 0 _name)
  list(GET _pair 1 _number)
  add_executable(cardlowe_fuzz_${_name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ReaderFuzz.cpp)
  target_compile_definitions(cardlowe_fuzz_${_name} PRIVATE CARDLOWE_FUZZ_READER=${_number})
  target_compile_options(cardlowe_fuzz_${_name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -g)
  target_link_options(cardlowe_fuzz_${_name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(cardlowe_fuzz_${_name} PRIVATE cardlowe_model_fuzz)
endforeach()
