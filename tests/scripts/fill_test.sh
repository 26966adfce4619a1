#!/usr/bin/env bash
# packaging/fill puts each value in as it stands, escaped only for the file it goes into: every
# character XML treats specially, as XML writes it (--xml), % as %% (--rpm), and nothing else
# touched, not even a value that looks like a placeholder; a placeholder without a value, or a
# value without a placeholder, is an error.
#
# Usage: fill_test.sh SOURCE_DIR
set -euo pipefail
fill=$1/packaging/fill
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# é as its UTF-8 bytes: bash writes a \u escape as the text it stands for only in a UTF-8 locale.
value=$'Q&A <x> "y" \'z\' \\ 100% $HOME `true` &amp; \\\\n @b@ \xc3\xa9'
printf '<a x="@a@">@b@</a>\n' > "$work/template"

# MODE, then what the template gives with a=$value b=B.
cases=(
  ''      "<a x=\"$value\">B</a>"
  --xml   '<a x="Q&amp;A &lt;x&gt; &quot;y&quot; &apos;z&apos; \ 100% $HOME `true` &amp;amp; \\n @b@ é">B</a>'
  --rpm   "<a x=\"${value//%/%%}\">B</a>"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  mode=${cases[i]} expected=${cases[i + 1]}
  got=$("$fill" ${mode:+"$mode"} "$work/template" a="$value" b=B) || fail "fill ${mode:-(plain)} failed"
  [[ $got == "$expected" ]] || fail "fill ${mode:-(plain)} gives
  $got
not
  $expected"
done

# The --xml output is XML that reads back as the value.
if command -v xmllint >/dev/null; then
  read_back=$("$fill" --xml "$work/template" a="$value" b=B | xmllint --xpath 'string(/a/@x)' -)
  [[ $read_back == "$value" ]] || fail "xmllint reads the attribute back as $read_back"
fi

# A misspelt name is an error, either way round.
if "$fill" "$work/template" a=A 2>/dev/null; then fail "a placeholder without a value went through"; fi
if "$fill" "$work/template" a=A b=B c=C 2>/dev/null; then fail "a value without a placeholder went through"; fi
echo "every value in as it stands, escaped for its file"
