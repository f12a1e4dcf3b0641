# The manager's member list: RefreshMemberList of 10,000 members (2,000 of
# them retired, shown and not) beside the bare server enumeration it makes
# and the bare select beneath that; and the name list filled alone.
add_executable(tallyhall_bench ${CMAKE_CURRENT_LIST_DIR}/tallyhall_bench.cpp)
target_link_libraries(tallyhall_bench PRIVATE tallyhall_app dz_testing dz_fs dz_com dz_ado SQLite::SQLite3
  benchmark::benchmark)
add_dependencies(tallyhall_bench QelMembership dozadi_proforma)
target_compile_definitions(tallyhall_bench PRIVATE
  DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb"
  DOZADI_MEMBERSHIP_LIBRARY="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/QelMembership.so")
