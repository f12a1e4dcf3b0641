# Fuzz targets, one per hand-record reader (cmake/Dozadi.cmake: fuzz targets).
# An input's first byte chooses the reader's options (fuzz/ReaderFuzz.cpp).
# Seeds: fuzz/corpus/<reader>/.
foreach(_reader IN ITEMS native:1 xml:2 pbn:3 dup:4 dlm:5 clipboard:6)
  string(REPLACE ":" ";" _pair ${_reader})
  list(GET _pair 0 _name)
  list(GET _pair 1 _number)
  dozadi_add_fuzzer(cardlowe_fuzz_${_name}
    SOURCE fuzz/ReaderFuzz.cpp LABEL Cardlowe CORPUS fuzz/corpus/${_name}
    DEFINITIONS CARDLOWE_FUZZ_READER=${_number}
    LIBS cardlowe_model)
endforeach()
