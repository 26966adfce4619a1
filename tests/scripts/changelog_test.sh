#!/usr/bin/env bash
# CHANGELOG.md's entries reach both package changelogs whole: continuation lines however they are
# indented, special characters as they stand, long words never cut, every line of valid UTF-8 and
# at most 80 characters unless one word is longer; dpkg-parsechangelog and rpm read each entry back
# as written, without a warning, and a pre-release made on its release's day is dated after it.
#
# Usage: changelog_test.sh SOURCE_DIR    (exit status 77: dpkg-parsechangelog or rpmspec missing)
set -euo pipefail
converter=$1/packaging/changelog
command -v dpkg-parsechangelog >/dev/null && command -v rpmspec >/dev/null ||
  { echo "dpkg-parsechangelog or rpmspec is not installed (Debian: dpkg-dev, rpm): skipped"; exit 77; }
export LC_ALL=C.UTF-8
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long_word=$(printf 'é%.0s' {1..72})
path=/srv/Messdaten/Temperaturmessungen/Halle-3/2026-12/Sensorgruppe-Nord/Rohdaten-nach-Kalibrierung.csv
# A CHANGELOG.md of one release and entries under [Unreleased]; each entry's continuation lines are
# indented another way.
cat > "$work/CHANGELOG.md" <<EOF
# Changelog

## [Unreleased]

### Fixed
- A line continued with one space
 and then with three
   and then with a tab
	and then with none
at all.
- Q&A <x> "y" 'z' \\ 100% \$HOME \`true\` &amp; \\\\n @name@ %{_bindir} *bold* ~tilde~
- A path cut nowhere: $path, nor a long word: $long_word, at any width.
- $long_word$long_word
- Müßig überprüfte Größenänderungen für Überwachungsgeräte, Prüfstände, Meßwertübertragungen während längerer Ausfälle: übermäßig.

## [1.0.0] - 2026-12-14

### Added
- The first release, whose entry runs on long enough to wrap onto a second line and a third one, at
  eighty columns.
- #42: a line that starts with a hash,
  # and a continuation line that does too.
EOF
# The entries as they read, in order: one line each, headed by their kind.
expected=(
  "Fixed: A line continued with one space and then with three and then with a tab and then with none at all."
  "Fixed: Q&A <x> \"y\" 'z' \\ 100% \$HOME \`true\` &amp; \\\\n @name@ %{_bindir} *bold* ~tilde~"
  "Fixed: A path cut nowhere: $path, nor a long word: $long_word, at any width."
  "Fixed: $long_word$long_word"
  "Fixed: Müßig überprüfte Größenänderungen für Überwachungsgeräte, Prüfstände, Meßwertübertragungen während längerer Ausfälle: übermäßig."
  "Added: The first release, whose entry runs on long enough to wrap onto a second line and a third one, at eighty columns."
  "Added: #42: a line that starts with a hash, # and a continuation line that does too."
)
release_noon=@$(date -u -d '2026-12-14 12:00' +%s)

# Every line of a changelog: valid UTF-8, no wider than 80 characters unless it is one word, and
# not ended before a word that would have fitted on it.
check_lines() {  # FILE WHAT
  iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1 || fail "$2: not valid UTF-8"
  local -a lines
  mapfile -t lines < "$1"
  local i line next
  for i in "${!lines[@]}"; do
    line=${lines[i]}
    ((${#line} <= 80)) || [[ ${line#"${line%%[!-* ]*}"} != *" "* ]] ||
      fail "$2: a line of ${#line} characters that could have wrapped: $line"
    # The next line, when it goes on with this item: its first word.
    next=${lines[i + 1]-}
    [[ $next == "    "[^\ ]* || ($next == "  "[^-\ *]* && $line != " -- "*) ]] || continue
    next=${next#"${next%%[! ]*}"}
    next=${next%% *}
    ((${#line} + 1 + ${#next} > 80)) || fail "$2: $next would have fitted after: $line"
  done
}

# The items of a changelog as one line each: an item's first line starts with MARK, and the lines
# after it with spaces.
items() {  # FILE MARK
  awk -v mark="$2" '
    index($0, mark) == 1 { if (item != "") print item; item = substr($0, length(mark) + 1); next }
    /^ +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
    { if (item != "") print item; item = "" }
    END { if (item != "") print item }' "$1"
}

same_items() {  # WHAT ARRAY-NAME
  local -n found=$2
  ((${#found[@]} == ${#expected[@]})) || fail "$1: ${#found[@]} items, not ${#expected[@]}: $(printf '\n  %s' "${found[@]}")"
  local i
  for i in "${!expected[@]}"; do
    [[ ${found[i]} == "${expected[i]}" ]] || fail "$1: item $((i + 1)) reads
  ${found[i]}
not
  ${expected[i]}"
  done
}

echo "-- Debian"
"$converter" debian "$work/CHANGELOG.md" stpconv "A Maintainer <a@example.invalid>" 1.0.1~dev "$release_noon" \
  > "$work/changelog"
check_lines "$work/changelog" "the Debian changelog"
dpkg-parsechangelog -l "$work/changelog" --all > "$work/parsed" 2> "$work/warnings"
[[ ! -s $work/warnings ]] || fail "dpkg-parsechangelog: $(cat "$work/warnings")"
mapfile -t debian_items < <(items "$work/changelog" '  * ')
same_items "the Debian changelog" debian_items
newer=$(dpkg-parsechangelog -l "$work/changelog" -S Timestamp)
older=$(dpkg-parsechangelog -l "$work/changelog" -S Timestamp --offset 1 --count 1)
((newer > older)) || fail "the pre-release made on its release's day is not dated after it ($newer, $older)"

echo "-- RPM"
# The entries in a recipe's %changelog, escaped as the package's recipe escapes them, read back by rpm.
changelog=$("$converter" rpm "$work/CHANGELOG.md" stpconv "A Maintainer <a@example.invalid>" 1.0.1~dev "$release_noon" 1)
printf '%s\n' "$changelog" > "$work/rpm-changelog"
check_lines "$work/rpm-changelog" "the RPM changelog"
{
  printf 'Name: stpconv\nVersion: 1\nRelease: 1\nSummary: s\nLicense: MIT\n\n%%description\nd\n\n%%changelog\n'
  printf '%s\n' "${changelog//%/%%}"
} > "$work/recipe"
rpmspec -q --srpm --qf '[%{CHANGELOGTEXT}\n\001\n]' "$work/recipe" > "$work/rpm-read" 2> "$work/warnings" ||
  fail "rpmspec: $(cat "$work/warnings")"
[[ ! -s $work/warnings ]] || fail "rpmspec: $(cat "$work/warnings")"
mapfile -t rpm_items < <(awk 'BEGIN { RS = "\n\001\n" } { print }' "$work/rpm-read" | items /dev/stdin '- ')
same_items "the RPM changelog" rpm_items
echo "every entry whole in both"

echo "-- the newest release, as the packages' changelogs and the build read it"
# For each heading above a release 1.0.0: the release the build takes, then the changelog's.
headings=(
  "## [2.0.0] - 2026-12-20"          2.0.0
  "## [2.0.0-rc.1] - 2026-12-20"     1.0.0
  "## [2.0.0]"                       1.0.0
  "## [2.0.0] - 2026-12"             1.0.0
  "## [10.20.30] - 2027-01-01"       10.20.30
  "## [v2.0.0] - 2026-12-20"         1.0.0
)
mkdir -p "$work/tree/cmake" "$work/tree/packaging"
cp "$1/cmake/version.cmake" "$work/tree/cmake/"
printf 'unknown\n' > "$work/tree/packaging/source-commit"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(headings NONE)\ninclude(cmake/version.cmake)\nmessage(STATUS "release=${STPCONV_RELEASE}")\n' \
  > "$work/tree/CMakeLists.txt"
for ((i = 0; i < ${#headings[@]}; i += 2)); do
  printf '# Changelog\n\n## [Unreleased]\n\n%s\n\n### Added\n- b\n\n## [1.0.0] - 2026-12-14\n\n### Added\n- a\n' \
    "${headings[i]}" > "$work/tree/CHANGELOG.md"
  built=$(cmake -S "$work/tree" -B "$work/tree-build" 2>&1 | sed -n 's/^-- release=//p')
  packaged=$("$converter" debian "$work/tree/CHANGELOG.md" stpconv "A <a@example.invalid>" 0~dev @0 | sed -n '1s/^stpconv (\(.*\)) .*/\1/p')
  [[ $built == "${headings[i + 1]}" && $packaged == "${headings[i + 1]}" ]] ||
    fail "${headings[i]}: the build takes release $built, the changelog $packaged, not ${headings[i + 1]}"
  rm -rf "$work/tree-build"
done
echo "both take the same release under every heading"
