# The manual page, with the checked-run function for scripts copied in from the very file that is
# installed beside it, so that the manual can never teach an older one. Inside the manual's
# unfilled block every character must stand for itself: a backslash is roff's escape, a hyphen
# would become a Unicode one and a quote a typographic one, a dot or quote starting a line a
# request.

if(STPCONV_STATIC OR WIN32)
  # The static archives hold the file beside the program; the README's install lines put it here.
  set(STPCONV_CHECKED_PATH /usr/local/share/stpconv/stpconv-checked.sh)
else()
  set(STPCONV_CHECKED_PATH ${CMAKE_INSTALL_FULL_DATADIR}/stpconv/stpconv-checked.sh)
endif()
string(REPLACE "-" "\\-" STPCONV_CHECKED_PATH_ROFF "${STPCONV_CHECKED_PATH}")

set(checked_script ${PROJECT_SOURCE_DIR}/examples/stpconv-checked.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${checked_script})
file(READ ${checked_script} text)
string(REPLACE "\\" "\\e" text "${text}")
foreach(pair IN ITEMS "-|\\-" "'|\\(aq" "`|\\(ga" "^|\\(ha" "~|\\(ti")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 character)
  list(GET pair 1 escape)
  string(REPLACE "${character}" "${escape}" text "${text}")
endforeach()
string(REGEX REPLACE "(^|\n)\\." "\\1\\\\&." text "${text}")
string(REGEX REPLACE "\n$" "" STPCONV_CHECKED_FUNCTION "${text}")

configure_file(${PROJECT_SOURCE_DIR}/doc/stpconv.1.in ${PROJECT_BINARY_DIR}/stpconv.1 @ONLY)
