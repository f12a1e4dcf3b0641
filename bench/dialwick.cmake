# 10,000 drawings of the clock at 300 x 300 beside the same shapes drawn bare
# with QPainter.
add_executable(dialwick_bench ${CMAKE_CURRENT_LIST_DIR}/dialwick_bench.cpp)
target_link_libraries(dialwick_bench PRIVATE dialwick_core Qt6::Widgets benchmark::benchmark)
