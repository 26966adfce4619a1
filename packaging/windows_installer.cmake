# Run by CPack's External generator in build-windows/: makes the Windows installer,
# stpconv-<version>-windows-x86_64.msi, from the files cpack staged, with wixl (Debian: wixl).
find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "wixl makes the Windows installer: install it (Debian: apt-get install wixl)")
endif()

# The staged files: in a folder of their own when CPack stages by component.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*stpconv.exe")
list(GET programs 0 program)
get_filename_component(STAGED "${program}" DIRECTORY)

# The Explorer verb on each type the program converts; a key's name is matched in any letter case.
set(VERB_VALUES "")
foreach(extension IN ITEMS ztp wtw typ csv)
  set(key "Software\\Classes\\SystemFileAssociations\\.${extension}\\shell\\stpconv")
  string(APPEND VERB_VALUES
    "              <RegistryValue Root=\"HKCU\" Key=\"${key}\" Type=\"string\" Value=\"Convert to .stp\"/>\n"
    "              <RegistryValue Root=\"HKCU\" Key=\"${key}\\command\" Type=\"string\"\n"
    "                             Value=\"&quot;[INSTALLDIR]stpconv.exe&quot; &quot;%1&quot;\"/>\n")
endforeach()

set(PROJECT_VERSION "${CPACK_PACKAGE_VERSION}")
set(PROJECT_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(source "${CPACK_TOPLEVEL_DIRECTORY}/stpconv.wxs")
configure_file("${CPACK_STPCONV_WXS_TEMPLATE}" "${source}" @ONLY)
set(installer "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
# wixl takes the files' sources relative to the folder it runs in.
execute_process(COMMAND "${WIXL}" --arch x64 --output "${installer}" "${source}"
                WORKING_DIRECTORY "${STAGED}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl could not make ${installer}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${installer}")
