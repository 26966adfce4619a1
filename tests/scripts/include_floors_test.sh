#!/bin/sh
# The source folders stand on floors, each built only on those below it: a file includes headers of
# its own folder and of lower floors, never of a higher floor or of another folder on its own. A
# front end may thus change without touching the conversion, and the conversion without touching
# what it stands on. Prints every include that breaks this; fails when there is one.
#
# Usage: include_floors_test.sh SOURCE_DIR (the project's src/)
set -eu
cd "$1"

floors='memory:0 dispatch:0 text:1 stream:2 convert:3 core:4 run:5 web:5'

floor_of() {
  for entry in $floors; do
    if [ "${entry%%:*}" = "$1" ]; then
      echo "${entry#*:}"
      return
    fi
  done
  echo unknown
}

status=0
for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort); do
  folder=${file%%/*}
  own=$(floor_of "$folder")
  if [ "$own" = unknown ]; then
    echo "$file: its folder, $folder/, stands on no floor (add it to this script)"
    status=1
    continue
  fi
  for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
    target=${included%%/*}
    [ "$target" = "$included" ] && continue  # beside the file itself
    [ "$target" = "$folder" ] && continue
    theirs=$(floor_of "$target")
    if [ "$theirs" = unknown ] || [ "$theirs" -ge "$own" ]; then
      echo "$file includes $included: $folder/ (floor $own) may include only lower floors than its own"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "every include runs down the floors"
exit "$status"
