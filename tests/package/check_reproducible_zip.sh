#!/usr/bin/env bash
# The Windows zip is reproducible: from one build tree, the programs linked again (nothing is
# compiled a second time) and everything packed again, at a later second and with every
# packed file of the build touched, give the same bytes.
#   check_reproducible_zip.sh <build dir> <the zip packed from it>
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/lib.sh"
source "$ROOT/scripts/windows.sh"
source "$ROOT/scripts/windows-package.sh"
build="$(realpath "$1")"
zip="$(realpath "$2")"

fail() { echo "reproducible zip: $*" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/norvik-repro.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$zip" "$work/first.zip"

# A time stamp taken from the clock would differ from here on.
first_second="$(date +%s)"
while [ "$(date +%s)" = "$first_second" ]; do :; done

rm -f "$build/bin/norvik.exe" "$build/bin/norvik-cli.exe"
cmake --build "$build" --target norvik norvik-cli >"$work/link.log" 2>&1 ||
  { cat "$work/link.log" >&2; fail "linking again failed"; }
grep -q 'Linking CXX executable bin/norvik.exe' "$work/link.log" || fail "norvik.exe was not linked again"
if grep -q 'Building ' "$work/link.log"; then
  cat "$work/link.log" >&2
  fail "the second pack compiled the program again"
fi
find "$build/bin/manual" -type f -exec touch {} +

mkdir -p "$work/second"
norvik_windows_pack "$build" "$work/second/$(basename "$zip")"
if ! cmp "$work/first.zip" "$work/second/$(basename "$zip")"; then
  (cd "$work" && mkdir a b && (cd a && cmake -E tar xf ../first.zip) &&
     (cd b && cmake -E tar xf "../second/$(basename "$zip")") && diff -r a b | head -20) >&2 || true
  fail "two packs of one build differ"
fi
# The second pack replaced the first one's folder; the zip itself is the same bytes.
echo "reproducible zip: linked and packed again, the same $(stat -c %s "$zip") bytes"
