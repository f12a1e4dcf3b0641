# The membership server: 10,000 members enumerated through the registered
# library (typed client, and late-bound by name) beside the bare query of the
# same columns; every handicap recalculated beside the same queries run bare.
add_executable(qelmembership_bench ${CMAKE_CURRENT_LIST_DIR}/qelmembership_bench.cpp)
target_link_libraries(qelmembership_bench PRIVATE qelmembership_client dz_com dz_ado dz_fs dz_testing
  SQLite::SQLite3 benchmark::benchmark)
add_dependencies(qelmembership_bench QelMembership dozadi_proforma)
target_compile_definitions(qelmembership_bench PRIVATE
  DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb"
  QELMEMBERSHIP_LIBRARY="$<TARGET_FILE:QelMembership>")
