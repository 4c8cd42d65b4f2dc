#!/usr/bin/env bash
# Checks the Windows package as a user meets it, under Wine without a display:
#   check_windows_package.sh <norvik-...-win64.zip>
# The zip is unpacked into a fresh prefix, into a folder whose name has a space and Japanese
# letters (C:\ノルヴィク Norvik), and nothing of the build is on the
# path: norvik.exe starts with the real windows platform (Wine's null driver) from a
# program folder holding a settings file with a player path; a small probe sees its main
# window come up and closes it with WM_CLOSE; the settings file must then have been
# written. norvik-cli.exe builds a database over a tree with Japanese names and searches
# it; both the database and the output are in code page 932. The zip also holds the Japanese
# README and Norvik's licence, and no executable or DLL in it keeps a symbol table.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HERE="$ROOT/tests/package"
source "$ROOT/scripts/lib.sh"
source "$ROOT/scripts/wine.sh"
zip="$(realpath "$1")"
name="$(basename "$zip" .zip)"

fail() { echo "package check: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/norvik-package.XXXXXX")"
cleanup() {
  norvik_wine_end
  rm -rf "$work"
}
trap cleanup EXIT

source "$HERE/windows_program_checks.sh"
norvik_windowprobe
unzip_dir="$work/unzip"
mkdir -p "$unzip_dir"
(cd "$unzip_dir" && cmake -E tar xf "$zip")
[ -d "$unzip_dir/$name" ] || fail "the zip does not hold the folder $name"
norvik_check_windows_files "$unzip_dir/$name"

unset WINEPATH
for v in $(env | sed -n 's/^\(WINEQT_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
start=$SECONDS
norvik_wine_init "$work/prefix"
echo "package check: Wine prefix ready after $((SECONDS - start)) s"
app="$WINEPREFIX/drive_c/ノルヴィク Norvik"
mv "$unzip_dir/$name" "$app"
# The window program: the settings file names a player, so no first-start question.
norvik_check_windows_program "$app" 'C:\ノルヴィク Norvik'
echo "package check: passed in $((SECONDS - start)) s"
