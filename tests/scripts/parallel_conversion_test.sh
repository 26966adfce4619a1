#!/bin/sh
# The README's way of converting a shared folder on many machines with GNU
# parallel, run as written with this machine as the only login (":"), over a
# folder of names that a careless script would break on: spaces, quotes,
# non-Latin letters, a leading dash. The failures collected must be exactly
# the failing files, and every file that converts must give the bytes it
# should.
#
# Usage: parallel_conversion_test.sh PROGRAM SOURCE_DIR
set -eu
program=$1
source_dir=$2
. "$(dirname "$0")/readme_block.sh"
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
command -v parallel >/dev/null || { echo "GNU parallel is not installed (Debian: parallel): skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The README's command, with the function where the packages install it, here a copy of the
# source tree's, and the shared folder here.
command=$(readme_block "$source_dir/README.md" 'parallel -0')
[ -n "$command" ] || fail "README.md shows no command for many machines"
case $command in *"/usr/share/stpconv/stpconv-checked.sh"*) ;; *) fail "the command uses no installed function" ;; esac
command=$(printf '%s' "$command" | sed "s|/usr/share/stpconv/stpconv-checked.sh|$work/examples/stpconv-checked.sh|")
data=$work/shared/data
mkdir -p "$work/bin" "$work/examples" "$data/Ordner mit Leerzeichen"
ln -s "$program" "$work/bin/stpconv"
cp "$source_dir/examples/stpconv-checked.sh" "$work/examples/"
echo ":" > "$work/machines.txt"
cp "$source_dir/examples/values.csv" "$data/Zähler und 数据.csv"
cp "$source_dir/examples/settings.typ" "$data/it's \"quoted\".typ"
cp "$source_dir/examples/events.ztp" "$data/-n leading dash.ztp"
cp "$source_dir/examples/alarms.wtw" "$data/Ordner mit Leerzeichen/Страница \$HOME;.WTW"
printf 'AB,CD\r\n' > "$data/Ordner mit Leerzeichen/blocked 'x'.csv"
mkdir "$data/Ordner mit Leerzeichen/blocked 'x'.stp"  # FAILED TO CREATE FILE

# A machine without stpconv converts nothing, and says so for every file: 5 failed.
status=0
(cd "$work" && PATH=/usr/bin:/bin sh -c "$(printf '%s' "$command" | sed "s|/shared/data|$data|")") || status=$?
[ "$status" -eq 5 ] || fail "parallel exited with $status on a machine without stpconv, not 5"
[ "$(grep -c ': stpconv not found$' "$work/failures.txt")" -eq 5 ] || fail "not every file was said to fail there"
[ -z "$(find "$data" -name '*.stp' -type f)" ] || fail "a machine without stpconv wrote a file"

status=0
(cd "$work" && PATH=$work/bin:$PATH sh -c "$(printf '%s' "$command" | sed "s|/shared/data|$data|")") || status=$?
[ "$status" -eq 1 ] || fail "parallel exited with $status, not 1 (one conversion failed)"
printf '%s\n' "$data/Ordner mit Leerzeichen/blocked 'x'.csv: FAILED TO CREATE FILE : $data/Ordner mit Leerzeichen/blocked 'x'.stp" \
  > "$work/failures.expected"
cmp -s "$work/failures.txt" "$work/failures.expected" || {
  diff "$work/failures.expected" "$work/failures.txt" >&2
  fail "the failures collected are not the failing file"
}
cmp "$data/Zähler und 数据.stp" "$source_dir/tests/data/values.stp" || fail "Zähler und 数据.stp"
cmp "$data/it's \"quoted\".stp" "$source_dir/tests/data/settings.stp" || fail "it's \"quoted\".stp"
cmp "$data/-n leading dash.stp" "$source_dir/tests/data/events.stp" || fail "-n leading dash.stp"
cmp "$data/Ordner mit Leerzeichen/Страница \$HOME;.stp" "$source_dir/tests/data/alarms.stp" || fail "Страница.stp"
echo "conversion of a shared folder with GNU parallel: as documented"
