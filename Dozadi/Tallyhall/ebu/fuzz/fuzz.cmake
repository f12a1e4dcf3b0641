# Fuzz targets for what the EBU check reads from outside: the county list, a
# line of the membership CSV, and an archive entry's name (cmake/Dozadi.cmake:
# fuzz targets). Seeds: fuzz/corpus/<target>/.
foreach(target county_list csv_line entry_name)
  dozadi_add_fuzzer(tallyhall_fuzz_${target}
    SOURCE fuzz/EBUFuzz.cpp LABEL Tallyhall CORPUS fuzz/corpus/${target}
    DEFINITIONS EBU_FUZZ_${target}
    LIBS tallyhall_ebu tallyhall_ebu_suggestions tallyhall_unzip dz_zip)
endforeach()
