# The version, from CHANGELOG.md: its newest release, "## [X.Y.Z] - YYYY-MM-DD", but only at its
# tag: the commit that an annotated (or signed) tag vX.Y.Z names, its "## [Unreleased]" section
# empty. Any other tree (a commit after the tag, a tree with unreleased entries, one whose commit
# is unknown) gets a pre-release version of the next one, which sorts after X.Y.Z and before any
# later release in every package format, and names the commit it was built from:
#   STPCONV_VERSION          X.Y.(Z+1)-dev.TIME.gHASH   semantic versioning: archives, npm, page
#   STPCONV_PACKAGE_VERSION  X.Y.(Z+1)~dev.TIME.gHASH   Debian and RPM, where ~ sorts first
#   STPCONV_WINDOWS_VERSION  X.Y.Z.1                    Windows' four numbers (X.Y.Z.0: a release)
# TIME is the commit's time, YYYYMMDDhhmmss in UTC (one number, so that later commits sort later),
# HASH the first 9 digits of the commit. A source archive made by git archive knows its commit,
# and the tag it is at, from packaging/source-commit (git fills it in); a clone asks git.
#
# Sets those three, STPCONV_RELEASE (X.Y.Z), STPCONV_RELEASE_DATE, STPCONV_COMMIT (or "unknown"),
# STPCONV_COMMIT_TIME (seconds since 1970, or empty), STPCONV_PRERELEASE (TRUE or FALSE),
# STPCONV_WINDOWS_VERSION_COMMAS (as a Windows resource writes it) and STPCONV_DATE (the manual's).

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md changelog_headings REGEX "^## \\[|^- ")
set(in_unreleased FALSE)
set(STPCONV_PRERELEASE FALSE)
unset(STPCONV_RELEASE)
foreach(line IN LISTS changelog_headings)
  if(line MATCHES "^## \\[Unreleased\\]")
    set(in_unreleased TRUE)
  elseif(line MATCHES "^## \\[([0-9]+)\\.([0-9]+)\\.([0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
    set(STPCONV_RELEASE ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
    set(STPCONV_RELEASE_DATE ${CMAKE_MATCH_4})
    math(EXPR next_patch "${CMAKE_MATCH_3} + 1")
    set(next_release ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_patch})
    break()
  elseif(line MATCHES "^## ")
    set(in_unreleased FALSE)
  elseif(in_unreleased)
    set(STPCONV_PRERELEASE TRUE)
  endif()
endforeach()
if(NOT DEFINED STPCONV_RELEASE)
  message(FATAL_ERROR "CHANGELOG.md names no release (a heading \"## [X.Y.Z] - YYYY-MM-DD\")")
endif()

set(STPCONV_COMMIT unknown)
set(STPCONV_COMMIT_TIME "")
set(release_tag "")
file(READ ${CMAKE_CURRENT_LIST_DIR}/../packaging/source-commit source_commit)
if(source_commit MATCHES "^([0-9a-f]+) ([0-9]+) ?([^ \n]*)")
  set(STPCONV_COMMIT ${CMAKE_MATCH_1})
  set(STPCONV_COMMIT_TIME ${CMAKE_MATCH_2})
  set(release_tag "${CMAKE_MATCH_3}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%H\ %ct
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/.. OUTPUT_VARIABLE git_commit
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
    if(NOT git_failed AND git_commit MATCHES "^([0-9a-f]+) ([0-9]+)$")
      set(STPCONV_COMMIT ${CMAKE_MATCH_1})
      set(STPCONV_COMMIT_TIME ${CMAKE_MATCH_2})
      # The annotated tag at this very commit, if any (none: git fails, and the tag stays empty).
      execute_process(COMMAND ${GIT_EXECUTABLE} describe --exact-match --match v[0-9]* HEAD
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/.. OUTPUT_VARIABLE release_tag
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE describe_failed)
      if(describe_failed)
        set(release_tag "")
      endif()
    endif()
  endif()
endif()
# CHANGELOG.md's release, from a commit that is not its tag's, is a pre-release of the next.
if(NOT release_tag STREQUAL "v${STPCONV_RELEASE}")
  set(STPCONV_PRERELEASE TRUE)
endif()

# The commit's time in FORMAT, in UTC. (string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH names.)
function(stpconv_commit_time out format)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${STPCONV_COMMIT_TIME})
  string(TIMESTAMP time "${format}" UTC)
  if(saved STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  endif()
  set(${out} ${time} PARENT_SCOPE)
endfunction()

if(STPCONV_PRERELEASE)
  set(dev dev)
  if(STPCONV_COMMIT_TIME)
    stpconv_commit_time(commit_time "%Y%m%d%H%M%S")
    string(SUBSTRING ${STPCONV_COMMIT} 0 9 short_commit)
    set(dev dev.${commit_time}.g${short_commit})
  endif()
  set(STPCONV_VERSION ${next_release}-${dev})
  set(STPCONV_PACKAGE_VERSION ${next_release}~${dev})
  set(STPCONV_WINDOWS_VERSION ${STPCONV_RELEASE}.1)
else()
  set(STPCONV_VERSION ${STPCONV_RELEASE})
  set(STPCONV_PACKAGE_VERSION ${STPCONV_RELEASE})
  set(STPCONV_WINDOWS_VERSION ${STPCONV_RELEASE}.0)
endif()
string(REPLACE . , STPCONV_WINDOWS_VERSION_COMMAS ${STPCONV_WINDOWS_VERSION})
# The date the manual gives: the release's, or the commit's.
set(STPCONV_DATE ${STPCONV_RELEASE_DATE})
if(STPCONV_PRERELEASE AND STPCONV_COMMIT_TIME)
  stpconv_commit_time(STPCONV_DATE "%Y-%m-%d")
endif()
