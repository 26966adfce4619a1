#!/usr/bin/env bash
# Every link of the project's documents that points into the project resolves: the file or folder
# exists, and an anchor (#heading) names a heading of the file it points to, as GitHub makes
# anchors of headings. Markdown links and HTML src and href both count. Links to other sites are
# not followed; code blocks are not read.
#
# Usage: doc_links_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
export LC_ALL=C.UTF-8
broken=0

# The anchors of FILE's headings, one per line, as GitHub makes them: lower case, spaces as
# hyphens, punctuation dropped; a heading met again gets -1, -2, ...
anchors() {  # FILE
  awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ /, ""); print }' "$1" | while IFS= read -r heading; do
    heading=${heading,,}
    heading=$(printf '%s' "$heading" | sed -e 's/[][`*_(){}<>.,:;!?"'"'"'/\\|@#$%^&+=~]//g' -e 's/ /-/g')
    printf '%s\n' "$heading"
  done | awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

# Every link target of FILE outside code blocks: ](target), ](target "title"), and the src="target"
# and href="target" of images and links written in HTML.
links() {  # FILE
  awk '/^```/ { code = !code; next } !code' "$1" > "$scratch"
  { grep -o '](\([^)( ]*\)' "$scratch" | sed 's/^](//'
    grep -oE '(src|href)="[^"]*"' "$scratch" | sed -E 's/^(src|href)="//; s/"$//'; } || true
}
scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT

for file in README.md CHANGELOG.md node/README.md doc/*.md; do
  [[ -f $file ]] || continue
  while IFS= read -r target; do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    path=${target%%#*} anchor=
    [[ $target == *"#"* ]] && anchor=${target#*#}
    if [[ -z $path ]]; then
      resolved=$file
    else
      resolved=$(dirname "$file")/$path
    fi
    if [[ ! -e $resolved ]]; then
      printf '%s: %s: no such file\n' "$file" "$target" >&2
      broken=1
    elif [[ -n $anchor ]] && ! anchors "$resolved" | grep -qxF -- "$anchor"; then
      printf '%s: %s: %s has no heading whose anchor is #%s\n' "$file" "$target" "$resolved" "$anchor" >&2
      broken=1
    fi
  done < <(links "$file")
done
((broken == 0)) || exit 1
echo "every link into the project resolves"
