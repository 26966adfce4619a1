#!/usr/bin/env bash
# The program's messages are the engine's alone: the JavaScript of the page, its worker and the
# Node library takes them from the facts generated from the engine, and spells out none of them
# (nor any other text in the program's upper-case words), so that no message can be worded twice.
#
# Usage: no_program_words_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
messages=$(sed -n 's/^inline constexpr std::string_view k[A-Za-z]* = "\([^"]*\)";$/\1/p' src/core/messages.h)
[[ $messages == *"FAILED TO OPEN FILE: "* && $messages == *"OUT OF MEMORY: "* ]] ||
  { echo "the program's messages are not where they were: src/core/messages.h" >&2; exit 1; }
found=0
while IFS= read -r message; do
  words=${message%%:*}
  words=${words% }
  if grep -nF -- "$words" web/*.js node/lib/*.js node/bin/*.js src/web/*.js; then
    echo "the JavaScript above spells out \"$words\": take it from the engine's facts" >&2
    found=1
  fi
done <<<"$messages"
((found == 0)) && echo "no message of the program is spelled out in JavaScript"
