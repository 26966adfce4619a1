# Who publishes the packages, and where: the homepage, the source's address and the maintainer
# that the packages, the installer's entry in Apps, the npm package and NOTICES name. They are the
# publisher's to give at release time, never made up here: each comes from the cache
# (-DSTPCONV_HOMEPAGE=...) or the environment (STPCONV_HOMEPAGE, STPCONV_SOURCE_URL,
# STPCONV_MAINTAINER). A build given none names a placeholder under the reserved domain .invalid,
# which no one holds; STPCONV_IDENTITY_PLACEHOLDER says so, the build-info file marks it, and
# packaging/make-dist refuses to make a release with it.
#
# Sets STPCONV_HOMEPAGE, STPCONV_SOURCE_URL, STPCONV_MAINTAINER and STPCONV_IDENTITY_PLACEHOLDER.

set(placeholders
  HOMEPAGE "https://stpconv.invalid"
  SOURCE_URL "https://stpconv.invalid/source"
  MAINTAINER "stpconv maintainers <maintainers@stpconv.invalid>")
set(STPCONV_IDENTITY_PLACEHOLDER FALSE)
while(placeholders)
  list(POP_FRONT placeholders setting placeholder)
  if(NOT DEFINED STPCONV_${setting} AND NOT "$ENV{STPCONV_${setting}}" STREQUAL "")
    set(STPCONV_${setting} "$ENV{STPCONV_${setting}}")
  endif()
  if(NOT DEFINED STPCONV_${setting} OR STPCONV_${setting} STREQUAL "")
    set(STPCONV_${setting} "${placeholder}")
  endif()
  if(STPCONV_${setting} MATCHES "\\.invalid([/:>]|$)")
    set(STPCONV_IDENTITY_PLACEHOLDER TRUE)
  endif()
endwhile()
