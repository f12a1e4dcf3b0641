# Fuzz targets for what member data exchange reads from outside: a
# comma-separated file and a names-file line (cmake/Dozadi.cmake: fuzz
# targets). Seeds: fuzz/corpus/exchange_<target>/.
foreach(target csv names)
  dozadi_add_fuzzer(tallyhall_fuzz_exchange_${target}
    SOURCE fuzz/ExchangeFuzz.cpp LABEL Tallyhall CORPUS fuzz/corpus/exchange_${target}
    DEFINITIONS EXCHANGE_FUZZ_${target}
    LIBS tallyhall_exchange)
endforeach()
