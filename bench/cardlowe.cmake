# Hand-record files of 10,000 boards: PBN and native, read and written, beside
# a plain line-by-line read of the same PBN file.
add_executable(cardlowe_bench ${CMAKE_CURRENT_LIST_DIR}/cardlowe_bench.cpp)
target_link_libraries(cardlowe_bench PRIVATE cardlowe_model dz_fs dz_testing benchmark::benchmark)
