# libFuzzer target for the reader of the install information.
dozadi_fuzz_library(kitterby_reader_fuzz
  SOURCES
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
  LIBS dz_base dz_fs dz_registry dz_shell dz_runtime dz_services dz_version)

dozadi_add_fuzzer(kitterby_fuzz_reader
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ReaderFuzz.cpp
  LIBS kitterby_reader_fuzz dz_testing)
