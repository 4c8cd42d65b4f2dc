#!/usr/bin/env bash
# Checks the Windows package as a user meets it, under Wine without a display:
#   check_windows_package.sh <norvik-...-win64.zip>
# The zip is unpacked into a fresh prefix, into a folder whose name has a space and Japanese
# letters (C:\ノルヴィク Norvik), and nothing of the build is on the
# path: norvik.exe starts with the real windows platform (Wine's null driver) from a
# program folder holding a settings file with a player path; a small probe sees its main
# window come up and closes it with WM_CLOSE; the settings file must then have been
# written. norvik-cli.exe builds a database over a tree with Japanese names and searches
# it; both the database and the output are in code page 932.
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

# The probe: a console program of its own, linked statically so it needs no DLL.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wshadow -municode -static \
  "$HERE/windowprobe_win32.cpp" -o "$work/windowprobe.exe"

# The subsystems: the window program starts without a console, the companion with one.
subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem\s*//p'; }
unzip_dir="$work/unzip"
mkdir -p "$unzip_dir"
(cd "$unzip_dir" && cmake -E tar xf "$zip")
[ -d "$unzip_dir/$name" ] || fail "the zip does not hold the folder $name"
subsystem "$unzip_dir/$name/norvik.exe" | grep -q 'Windows GUI' || fail "norvik.exe is not a GUI program"
subsystem "$unzip_dir/$name/norvik-cli.exe" | grep -q 'Windows CUI' || fail "norvik-cli.exe is not a console program"

unset WINEPATH
for v in $(env | sed -n 's/^\(WINEQT_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
start=$SECONDS
norvik_wine_init "$work/prefix"
echo "package check: Wine prefix ready after $((SECONDS - start)) s"
app="$WINEPREFIX/drive_c/ノルヴィク Norvik"
winapp='C:\ノルヴィク Norvik'
mv "$unzip_dir/$name" "$app"

# The window program: the settings file names a player, so no first-start question.
ini="$app/norvik.ini"
printf '<Application>C:\\Program Files\\Winamp\\winamp.exe\r\n' >"$ini"
touch -d '2000-01-01' "$ini" "$work/before"
norvik_wine 120 "$winapp\norvik.exe" >"$work/norvik.log" 2>&1 &
program=$!
status=0
norvik_wine 100 "$work/windowprobe.exe" norvik.exe Norvik 60 || status=$?
# A program that did not come up is not waited for.
[ "$status" -eq 0 ] || kill "$program" 2>/dev/null || true
wait "$program" || true
[ "$status" -eq 0 ] || { cat "$work/norvik.log" >&2; fail "the main window test failed ($status)"; }
[ "$ini" -nt "$work/before" ] || fail "the settings file was not written on close"
grep -q $'^<Application>C:\\\\Program Files\\\\Winamp\\\\winamp.exe\r$' "$ini" ||
  fail "the saved settings lost the player path"
grep -q $'^<Width>' "$ini" || fail "the saved settings hold no window size"
echo "package check: the window came up, closed on WM_CLOSE and saved its settings"

# The command line over Japanese names: C:\音楽\日本の歌\さくら.mp3 with its tags.
music="$WINEPREFIX/drive_c/音楽/日本の歌"
mkdir -p "$music"
cp "$NORVIK_SHARED_DIR/testdata/id3/jpsonic-v2.4-Mp3tag2.9.7.mp3" "$music/さくら.mp3"
cp "$NORVIK_SHARED_DIR/testdata/id3/mp3agic-v1tagwithnotrack.mp3" "$music/other.mp3"
norvik_wine 120 "$winapp\norvik-cli.exe" build 'C:\音楽' --db 'C:\db.txt' >"$work/build.out" 2>&1 ||
  { cat "$work/build.out" >&2; fail "norvik-cli build failed"; }
db="$WINEPREFIX/drive_c/db.txt"
[ "$(grep -c $'\r$' "$db")" -eq 2 ] || fail "the database does not hold the two files"
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
LC_ALL=C grep -qF "$(cp932 'C:\音楽\日本の歌\さくら.mp3')" "$db" ||
  fail "the database does not hold the path in code page 932"
norvik_wine 120 "$winapp\norvik-cli.exe" search 'さくら' --fields file --db 'C:\db.txt' \
  >"$work/search.out" 2>"$work/search.err" || { cat "$work/search.err" >&2; fail "norvik-cli search failed"; }
[ "$(wc -l <"$work/search.out")" -eq 1 ] || { cat "$work/search.out" >&2; fail "search: not one row"; }
LC_ALL=C grep -qF "$(cp932 'C:\音楽\日本の歌\さくら.mp3')" "$work/search.out" ||
  fail "search: the row is not in code page 932"
echo "package check: norvik-cli built and searched the Japanese tree (code page 932 output)"
echo "package check: passed in $((SECONDS - start)) s"
