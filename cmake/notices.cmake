# NOTICES, filled in for this build: the version and commit (cmake/version.cmake), the exact
# source of the C library the static programs link in, and the version of the page's zip library.

# The Debian source package and version each static program's C library was built from (the arm64
# one is Debian's own arm64 C library, not the cross compiler's copy: cmake/aarch64-linux-gnu.cmake).
set(libc_sources "")
find_program(DPKG_QUERY dpkg-query)
foreach(entry IN ITEMS "x86-64|libc6-dev:amd64" "arm64|libc6-dev:arm64")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 processor)
  list(GET entry 1 package)
  if(DPKG_QUERY)
    execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}" ${package}
      OUTPUT_VARIABLE source ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND source MATCHES "^([^ ]+) ([^ ]+)$")
      string(APPEND libc_sources "   - ${processor}: Debian's source package ${CMAKE_MATCH_1}, version ${CMAKE_MATCH_2}\n")
      string(APPEND libc_sources "     (https://sources.debian.org/src/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}/)\n")
    endif()
  endif()
endforeach()
if(libc_sources STREQUAL "")
  set(libc_sources "   - the C library source of the system that built them\n")
endif()
string(REGEX REPLACE "\n$" "" STPCONV_LIBC_SOURCES "${libc_sources}")

file(READ ${PROJECT_SOURCE_DIR}/web/package-lock.json page_lock)
string(JSON STPCONV_FFLATE_VERSION GET "${page_lock}" packages node_modules/fflate version)

configure_file(${PROJECT_SOURCE_DIR}/packaging/NOTICES.in ${PROJECT_BINARY_DIR}/NOTICES @ONLY)
