# The membership data layer: members added one by one through AddMember (at
# 1,000, 10,000 and 50,000 when the file is held open) and read back through
# the typed readers, beside the same rows inserted as bare SQL in one
# transaction.
add_executable(data_bench ${CMAKE_CURRENT_LIST_DIR}/data_bench.cpp)
target_link_libraries(data_bench PRIVATE dozadi_data dz_testing dz_fs benchmark::benchmark)
add_dependencies(data_bench dozadi_proforma)
target_compile_definitions(data_bench PRIVATE DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb")
