# libFuzzer targets for what the EBU check reads from outside: the county
# list, a line of the membership CSV, and an archive entry's name.
dozadi_fuzz_library(tallyhall_ebu_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EBUCheck.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EBUSuggestions.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/Unzip.cpp ${CMAKE_CURRENT_SOURCE_DIR}/UnzipLibrary.cpp
          ${PROJECT_SOURCE_DIR}/Dozadi/platform/zip/Zip.cpp
  LIBS dozadi_data dozadi_shared dz_outside dz_runtime dz_fs dz_com PkgConfig::LIBZIP)

foreach(target county_list csv_line entry_name)
  dozadi_add_fuzzer(tallyhall_fuzz_${target}
    SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/EBUFuzz.cpp
    DEFINITIONS EBU_FUZZ_${target}
    LIBS tallyhall_ebu_fuzz)
endforeach()
