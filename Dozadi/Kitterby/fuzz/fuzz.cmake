# libFuzzer target for the reader of the install information (configure with
# clang and -DDOZADI_FUZZ=ON). The reader is compiled again with the fuzzer's
# instrumentation and the address and undefined-behaviour sanitizers.
set(_kitterby_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
add_library(kitterby_reader_fuzz STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/core/QelString.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/QelStringList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/SystemError.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/Appendix.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/Paths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/InstallUi.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/ServiceControl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/Expansion.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/AppendixReader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/RegistryRecords.cpp
)
target_compile_options(kitterby_reader_fuzz PRIVATE ${_kitterby_fuzz_flags})
target_link_libraries(kitterby_reader_fuzz PUBLIC dz_base dz_fs dz_registry dz_shell dz_runtime dz_services)

add_executable(kitterby_fuzz_reader ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ReaderFuzz.cpp)
target_compile_options(kitterby_fuzz_reader PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -g)
target_link_options(kitterby_fuzz_reader PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(kitterby_fuzz_reader PRIVATE kitterby_reader_fuzz)
