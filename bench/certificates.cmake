# Printed certificates: 500 awards of the EBU plug-in through the certificate
# page printer into a PDF (serials from the club file, mark-up parsed,
# measured, laid out in ruled cells), beside the same certificates' plain
# texts drawn straight onto the same number of pages.
add_executable(certificates_bench ${CMAKE_CURRENT_LIST_DIR}/certificates_bench.cpp)
target_link_libraries(certificates_bench PRIVATE tallyhall_issue qelmp_ebu_core dz_forms dz_testing dz_fs
  Qt6::Widgets benchmark::benchmark)
add_dependencies(certificates_bench dozadi_proforma)
target_compile_definitions(certificates_bench PRIVATE
  DOZADI_PROFORMA="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/EmptyMembershipDatabase.mdb")
