# dozadi_version_block(<target> [DESCRIPTION "<text>"] [VERSION a.b.c.d]
#                      [PRODUCT_VERSION a.b.c.d] [PRODUCT "<name>"]
#                      [COMPANY "<name>"] [COPYRIGHT "<text>"]
#                      [INTERNAL_NAME <name>] [STRINGS key value ...])
#
# Stamps the version block (file and product version, description and the
# other standard strings) into an executable or shared library: a version
# resource in the documented layout, in the ELF section ".dozadi.version",
# which dz::ver::readVersionInfo reads back from the file without running it.
# The version defaults to the project's version with a fourth part of 0.
# STRINGS adds further strings (for example InstallEngineVersion 1.2).
function(dozadi_version_block target)
  cmake_parse_arguments(V ""
    "DESCRIPTION;VERSION;PRODUCT_VERSION;PRODUCT;COMPANY;COPYRIGHT;INTERNAL_NAME"
    "STRINGS" ${ARGN})
  if(NOT TARGET ${target})
    message(WARNING "dozadi_version_block(${target}): no such target")
    return()
  endif()
  if(V_UNPARSED_ARGUMENTS)
    message(WARNING "dozadi_version_block(${target}): ignoring unexpected arguments ${V_UNPARSED_ARGUMENTS}")
  endif()

  if(NOT V_VERSION)
    set(V_VERSION "${CMAKE_PROJECT_VERSION}")
  endif()
  # Four parts, missing ones 0.
  string(REPLACE "." ";" parts "${V_VERSION}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    math(EXPR n "${n} + 1")
  endwhile()
  list(JOIN parts "." V_VERSION)
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION "${V_VERSION}")
  endif()
  if(NOT V_DESCRIPTION)
    set(V_DESCRIPTION "${target}")
  endif()
  if(NOT V_PRODUCT)
    set(V_PRODUCT "Dozadi")
  endif()
  if(NOT V_COMPANY)
    set(V_COMPANY "Hobbleton")
  endif()
  if(NOT V_COPYRIGHT)
    set(V_COPYRIGHT "Copyright (C) Hobbleton")
  endif()
  if(NOT V_INTERNAL_NAME)
    set(V_INTERNAL_NAME "${target}")
  endif()

  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(file_type app)
  elseif(kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
    set(file_type dll)
  else()
    message(WARNING "dozadi_version_block(${target}): only executables and shared libraries carry a version block")
    return()
  endif()

  set(args
    --out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp"
    --version "${V_VERSION}"
    --product-version "${V_PRODUCT_VERSION}"
    --type ${file_type}
    --string "CompanyName=${V_COMPANY}"
    --string "FileDescription=${V_DESCRIPTION}"
    --string "FileVersion=${V_VERSION}"
    --string "InternalName=${V_INTERNAL_NAME}"
    --string "LegalCopyright=${V_COPYRIGHT}"
    --string "OriginalFilename=$<TARGET_FILE_NAME:${target}>"
    --string "ProductName=${V_PRODUCT}"
    --string "ProductVersion=${V_PRODUCT_VERSION}")
  list(LENGTH V_STRINGS ns)
  math(EXPR odd "${ns} % 2")
  if(odd)
    message(WARNING "dozadi_version_block(${target}): STRINGS takes key value pairs; the last key is dropped")
    list(POP_BACK V_STRINGS)
  endif()
  while(V_STRINGS)
    list(POP_FRONT V_STRINGS key value)
    list(APPEND args --string "${key}=${value}")
  endwhile()

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND dz_version_stamp ${args}
    DEPENDS dz_version_stamp "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Version block of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
