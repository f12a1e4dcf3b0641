# The report writer: a members report of 10,000 members with every column,
# beside the bare query of those columns stepped through SQLite.
add_executable(reports_bench ${CMAKE_CURRENT_LIST_DIR}/reports_bench.cpp)
target_link_libraries(reports_bench PRIVATE tallyhall_reports dz_testing dz_fs SQLite::SQLite3 benchmark::benchmark)
add_dependencies(reports_bench dozadi_proforma)
target_compile_definitions(reports_bench PRIVATE
  DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb")
