# The installer at folder scale: a package of 2,000 files installed with the
# interpreter, beside extracting the same files from a zip archive with
# libzip; and the look-up of a new name in folders of 10 to 10,000 entries.
add_executable(kitterby_bench ${CMAKE_CURRENT_LIST_DIR}/kitterby_bench.cpp)
target_link_libraries(kitterby_bench PRIVATE kitterby_core kitterby_pack dz_testing dz_fs PkgConfig::LIBZIP
  benchmark::benchmark)
