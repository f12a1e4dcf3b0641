# Fuzz target for the reader of the install information (cmake/Dozadi.cmake:
# fuzz targets). Seeds: fuzz/corpus/reader/, each a package appendix. Each
# input is written to a file and read back, so the test makes fewer of them.
dozadi_add_fuzzer(kitterby_fuzz_reader
  SOURCE fuzz/ReaderFuzz.cpp LABEL Kitterby CORPUS fuzz/corpus/reader RUNS 1000
  LIBS kitterby_core WITH dz_testing)
