# Member data exchange: a comma-separated file of 10,000 new members imported
# with every column mapped, beside the same rows inserted as bare SQL; and a
# file of one 200 MB line.
add_executable(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp)
target_link_libraries(exchange_bench PRIVATE tallyhall_exchange dozadi_data dz_testing dz_fs dz_runtime
  benchmark::benchmark)
add_dependencies(exchange_bench dozadi_proforma)
target_compile_definitions(exchange_bench PRIVATE
  DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb")
