# The EBU check: a 60,000-row membership list loaded into the club file and
# 2,000 members checked against it, beside parsing the same CSV file alone
# and beside the same inserts and look-ups made with SQLite alone.
add_executable(ebu_check_bench ${CMAKE_CURRENT_LIST_DIR}/ebu_check_bench.cpp)
target_link_libraries(ebu_check_bench PRIVATE tallyhall_ebu dozadi_data dz_testing dz_fs dz_runtime SQLite::SQLite3
  benchmark::benchmark)
add_dependencies(ebu_check_bench dozadi_proforma)
target_compile_definitions(ebu_check_bench PRIVATE DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb")
