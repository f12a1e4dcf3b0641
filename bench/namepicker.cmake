# The name list filled with 10,000 and with 80,000 names in no order: the time
# per name at each size and their ratio.
add_executable(namepicker_bench ${CMAKE_CURRENT_LIST_DIR}/namepicker_bench.cpp)
target_link_libraries(namepicker_bench PRIVATE dz_namepicker Qt6::Widgets benchmark::benchmark)
