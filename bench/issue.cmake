# Issuing master points: reading and classifying 5,000 pending awards (the
# membership server's names and EBU numbers, the plug-in's colours and
# abilities) beside the bare read of the same rows.
add_executable(issue_bench ${CMAKE_CURRENT_LIST_DIR}/issue_bench.cpp)
target_link_libraries(issue_bench PRIVATE tallyhall_issue dz_testing dz_fs dz_com dz_ado SQLite::SQLite3
  benchmark::benchmark)
add_dependencies(issue_bench QelMembership dozadi_proforma)
target_compile_definitions(issue_bench PRIVATE
  DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb"
  DOZADI_MEMBERSHIP_LIBRARY="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/QelMembership.so")
