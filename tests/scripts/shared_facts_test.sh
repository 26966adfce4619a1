#!/usr/bin/env bash
# Facts that the program's C++ and the page's and Node's JavaScript each have to state, since
# neither can read the other's at the moment it needs them, are stated the same everywhere:
#   - the module that tells whether WebAssembly SIMD is there (the page's worker, the Node library)
#   - the page's piece, which the module's block is made to hold (the page's reader, its module)
#   - the four extensions that name a file's type (the program, the page's folder mode)
#   - the program's messages, where JavaScript has to say one itself
#
# Usage: shared_facts_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# The numbers of the Uint8Array that FILE names kSimdProbe, on one line.
probe() { sed -n '/^const kSimdProbe = new Uint8Array(\[/,/^\]);/p' "$1" | tr -d '\n ' | sed 's/^.*(\[//; s/\]);$//'; }
page_probe=$(probe web/worker.js)
node_probe=$(probe node/lib/variant.js)
[[ -n $page_probe ]] || fail "web/worker.js names no kSimdProbe"
[[ $page_probe == "$node_probe" ]] || fail "the SIMD probe differs: the page's $page_probe, Node's $node_probe"

piece=$(sed -n 's/^const kPieceBytes = \([0-9 *]*\);$/\1/p' web/piece_reader.js)
block=$(sed -n 's/^constexpr std::size_t kPageBlockSize = std::size_t{\([0-9]*\)} << \([0-9]*\);$/\1 << \2/p' \
  src/web/page_conversion.cpp)
[[ -n $piece && -n $block ]] || fail "the page's piece ($piece) or its module's block ($block) is not where it was"
(($piece == $block)) || fail "the page reads pieces of $(($piece)) bytes, its module's block holds $(($block))"

program_types=$(grep -o 'equalsUpperCased(extension, "[A-Z]*")' src/convert/file_type.cpp | grep -o '"[A-Z]*"' |
  tr -d '"' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
page_types=$(sed -n 's/.*kConvertible = \/\\\.(\([a-z|]*\))\$\/i;$/\1/p' web/page_folder.js | tr '|' '\n' | sort | tr '\n' ' ')
[[ $program_types == "csv typ wtw ztp " ]] || fail "the program's types are not where they were: $program_types"
[[ $page_types == "$program_types" ]] || fail "the page's folder mode takes $page_types, the program $program_types"
# The program's messages, which the JavaScript around the module says in its place where the module
# cannot (no memory for the bytes to give it), word for word.
program_messages=$(sed -n 's/^inline constexpr std::string_view k[A-Za-z]* = "\(.*\)";$/\1/p' src/core/messages.h)
[[ $program_messages == *"OUT OF MEMORY: "* ]] || fail "the program's messages are not where they were"
while IFS= read -r message; do
  grep -qxF -- "$message" <<<"$program_messages" || fail "the JavaScript says \"$message\", which is none of the program's messages"
done < <(grep -ohE "['\"\`](FAILED TO [A-Z ]+|OUT OF MEMORY)[^'\"\`]*['\"\`]" web/*.js node/lib/*.js node/bin/*.js 2>/dev/null | sed 's/^.//; s/.$//')
echo "each shared fact is stated the same wherever it is stated"
