# Competitions and awards at 2,000 competitions with 40,000 awards: the
# competitions list's Populate beside the bare read of its rows, and the
# awards browser's load and grid fill beside the bare read of its rows.
if(TARGET QelMP_EBU)
  add_executable(awards_bench ${CMAKE_CURRENT_LIST_DIR}/awards_bench.cpp)
  target_link_libraries(awards_bench PRIVATE tallyhall_awards_forms tallyhall_competitions_forms dz_testing dz_fs
    dz_com dz_ado SQLite::SQLite3 benchmark::benchmark)
  add_dependencies(awards_bench QelMembership QelMP_EBU dozadi_proforma)
  target_compile_definitions(awards_bench PRIVATE
    DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb"
    DOZADI_MEMBERSHIP_LIBRARY="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/QelMembership.so"
    DOZADI_EBU_PLUGIN="$<TARGET_FILE:QelMP_EBU>")
endif()
