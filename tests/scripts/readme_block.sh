# Sourced by the tests that run the README's commands as written.
# readme_block README PATTERN: prints the first ```sh block of README that
# matches the awk regular expression PATTERN.
readme_block() {
  awk -v pattern="$2" '/^```sh$/ { block = ""; inside = 1; next }
       /^```$/ { if (inside && block ~ pattern) { printf "%s", block; exit } inside = 0; next }
       inside { block = block $0 "\n" }' "$1"
}
