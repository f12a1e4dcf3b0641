# Fuzz targets: the movement file reader and the parse of stored results
# (cmake/Dozadi.cmake: fuzz targets). Seeds: fuzz/corpus/<target>/.
dozadi_add_fuzzer(padwick_fuzz_infofile
  SOURCE fuzz/InfoFileFuzz.cpp LABEL Padwick CORPUS fuzz/corpus/infofile
  LIBS padwick_core cardlowe_model)
dozadi_add_fuzzer(padwick_fuzz_resultdata
  SOURCE fuzz/ResultDataFuzz.cpp LABEL Padwick CORPUS fuzz/corpus/resultdata
  LIBS padwick_core cardlowe_model)
