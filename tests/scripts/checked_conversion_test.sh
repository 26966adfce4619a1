#!/bin/sh
# The README's way of converting many files from a script, run as written
# over a folder that mixes files that convert with files that fail: the
# failures collected must be exactly the failing files, and every file that
# converts must give the bytes it should.
#
# Usage: checked_conversion_test.sh PROGRAM SOURCE_DIR
set -eu
program=$1
source_dir=$2
readme=$source_dir/README.md
. "$(dirname "$0")/readme_block.sh"
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# The README points to the function's file, which the packages install.
grep -qF '(examples/stpconv-checked.sh)' "$readme" || fail "README.md does not point to examples/stpconv-checked.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The README's command for many files: the sh block that runs xargs, with the function where the
# packages install it, here a copy of the source tree's.
command=$(readme_block "$readme" 'xargs -0')
[ -n "$command" ] || fail "README.md shows no command for many files"
case $command in *" /usr/share/stpconv/stpconv-checked.sh "*) ;; *) fail "the command uses no installed function" ;; esac
command=$(printf '%s' "$command" | sed "s|/usr/share/stpconv/stpconv-checked.sh|$work/examples/stpconv-checked.sh|")
mkdir -p "$work/bin" "$work/examples" "$work/data/more"
ln -s "$program" "$work/bin/stpconv"
cp "$source_dir/examples/stpconv-checked.sh" "$work/examples/"
for example in values.csv events.ztp settings.typ alarms.wtw; do
  cp "$source_dir/examples/$example" "$work/data/"
done
printf '' > "$work/data/more/empty.CSV"                  # converts to nothing: no output at all
printf 'no pair here\r\n' > "$work/data/more/nothing.typ" # likewise
printf 'AB,CD\r\n' > "$work/data/more/blocked.csv"
mkdir "$work/data/more/blocked.stp"                      # FAILED TO CREATE FILE
printf 'AB,CD\r\nEF,GH\r\n' > "$work/data/more/full.csv"
ln -s /dev/full "$work/data/more/full.stp"               # FAILED TO WRITE FILE, after the echo
printf 'AB,CD\r\n' > "$work/data/notes.txt"              # not one of the four: never tried

status=0
(cd "$work" && PATH=$work/bin:$PATH sh -c "$command") || status=$?
[ "$status" -eq 123 ] || fail "xargs exited with $status, not 123 (some conversion failed)"
sort "$work/failures.txt" > "$work/failures.sorted"
cat > "$work/failures.expected" <<'LIST'
data/more/blocked.csv: FAILED TO CREATE FILE : data/more/blocked.stp
data/more/full.csv: FAILED TO WRITE FILE : data/more/full.stp
LIST
cmp -s "$work/failures.sorted" "$work/failures.expected" || {
  diff "$work/failures.expected" "$work/failures.sorted" >&2
  fail "the failures collected are not the failing files"
}
for example in values events settings alarms; do
  cmp "$work/data/$example.stp" "$source_dir/tests/data/$example.stp" || fail "data/$example.stp"
done
[ -f "$work/data/more/empty.stp" ] && [ ! -s "$work/data/more/empty.stp" ] || fail "data/more/empty.stp"
[ -f "$work/data/more/nothing.stp" ] && [ ! -s "$work/data/more/nothing.stp" ] || fail "data/more/nothing.stp"
[ ! -e "$work/data/notes.stp" ] || fail "a .txt file was converted"

# A run that did not end normally is a failure, whatever it printed: stpconv missing from PATH, and
# stpconv killed after printing what looks like a whole conversion.
. "$work/examples/stpconv-checked.sh"
mkdir -p "$work/killed"
printf '#!/bin/sh\nprintf "AB\\tCD\\r\\n"\nkill -9 $$\n' > "$work/killed/stpconv"
chmod +x "$work/killed/stpconv"
printf 'AB,CD\r\n' > "$work/row.csv"
for row in "missing:$work/nowhere:stpconv not found" "killed:$work/killed:stpconv did not end normally (status 137)"; do
  what=${row%%:*} rest=${row#*:}
  folder=${rest%%:*} message=${rest#*:}
  status=0
  (cd "$work" && PATH=$folder:/usr/bin:/bin stpconv_checked row.csv) 2> "$work/$what.err" || status=$?
  [ "$status" -eq 1 ] || fail "stpconv $what: the function returned $status, not 1"
  [ "$(cat "$work/$what.err")" = "row.csv: $message" ] || fail "stpconv $what: it said '$(cat "$work/$what.err")'"
done
[ ! -e "$work/row.stp" ] || fail "a run that did not happen wrote row.stp"
echo "checked conversion of a folder: as documented"
