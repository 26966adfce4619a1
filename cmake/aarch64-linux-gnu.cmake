# Cross-compiles the arm64 (aarch64) Linux program with Debian's g++-aarch64-linux-gnu, and runs it
# under qemu-user (Debian: qemu-user) with the cross C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross compiler looks first in the copy of the C library it was built with
# (/usr/aarch64-linux-gnu), made once for the cross toolchain and never given the distribution's
# security updates. The programs take the distribution's own arm64 C library instead
# (libc6-dev:arm64, the arm64 twin of the libc6-dev the x86-64 programs link): its headers in the
# cross copy's place, and its start files and archives ahead of the cross copy's (-B).
set(arm64_libc /usr/lib/aarch64-linux-gnu)
if(NOT EXISTS ${arm64_libc}/libc.a OR NOT EXISTS /usr/include/aarch64-linux-gnu/bits/libc-header-start.h)
  message(FATAL_ERROR "the arm64 programs link Debian's arm64 C library, which this system lacks:\n"
    "  dpkg --add-architecture arm64 && apt-get update && apt-get install libc6-dev:arm64")
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v /dev/null
  OUTPUT_QUIET ERROR_VARIABLE compiler_says RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot be run: ${compiler_says}")
endif()
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list" _ "${compiler_says}")
string(REPLACE "\n" ";" include_folders "${CMAKE_MATCH_1}")
set(arm64_libc_flags "-B${arm64_libc}/ -nostdinc")
foreach(folder IN LISTS include_folders)
  string(STRIP "${folder}" folder)
  file(REAL_PATH "${folder}" folder)
  if(NOT folder STREQUAL "/usr/aarch64-linux-gnu/include")
    string(APPEND arm64_libc_flags " -isystem ${folder}")
  endif()
endforeach()
set(CMAKE_C_FLAGS_INIT "${arm64_libc_flags}")
set(CMAKE_CXX_FLAGS_INIT "${arm64_libc_flags}")

# The tests run under qemu-user; the program builds without it.
find_program(QEMU_AARCH64 qemu-aarch64)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64};-L;/usr/aarch64-linux-gnu)
endif()
