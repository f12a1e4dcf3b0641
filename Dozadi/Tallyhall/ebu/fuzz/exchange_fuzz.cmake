# libFuzzer targets for what member data exchange reads from outside: a
# comma-separated file and a names-file line.
dozadi_fuzz_library(tallyhall_exchange_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MemberExchange.cpp
  LIBS tallyhall_globals dozadi_data dozadi_shared dz_outside dz_runtime dz_fs)

foreach(target csv names)
  dozadi_add_fuzzer(tallyhall_fuzz_exchange_${target}
    SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ExchangeFuzz.cpp
    DEFINITIONS EXCHANGE_FUZZ_${target}
    LIBS tallyhall_exchange_fuzz)
endforeach()
