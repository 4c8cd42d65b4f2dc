# The checks of an unpacked or installed Windows program under Wine, shared by the zip's and
# the installer's checks. Source after scripts/wine.sh, inside a prefix made by
# norvik_wine_init; fail() and $work come from the caller.
#   norvik_windowprobe                         builds the window probe into $work
#   norvik_check_windows_files <dir>           README, licences, PE files without symbols,
#                                              the subsystems
#   norvik_check_windows_program <dir> <windows dir>
#       norvik.exe starts from a program folder whose settings name a player, its main window
#       comes up and closes on WM_CLOSE, the settings are written;
#       norvik-cli.exe builds a database over a tree with Japanese names and searches it
#       (code page 932)

norvik_windowprobe() {
  # A console program of its own, linked statically so it needs no DLL.
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wshadow -municode -static \
    "$ROOT/tests/package/windowprobe_win32.cpp" -o "$work/windowprobe.exe"
}

norvik_check_windows_files() {
  local dir="$1" f
  # The subsystems: the window program starts without a console, the companion with one.
  subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem\s*//p'; }
  subsystem "$dir/norvik.exe" | grep -q 'Windows GUI' || fail "norvik.exe is not a GUI program"
  subsystem "$dir/norvik-cli.exe" | grep -q 'Windows CUI' || fail "norvik-cli.exe is not a console program"
  head -c 3 "$dir/README.txt" | cmp -s - <(printf '\xef\xbb\xbf') || fail "README.txt is not UTF-8 with a byte-order mark"
  grep -q 'Norvik は、大量の MP3 ファイル' "$dir/README.txt" || fail "README.txt is not the Japanese README"
  grep -q '^MIT License' "$dir/licenses/LICENSE-norvik.txt" || fail "Norvik's licence is missing"
  for f in "$dir"/*.exe "$dir"/*.dll "$dir"/platforms/*.dll "$dir"/styles/*.dll; do
    [ "$(x86_64-w64-mingw32-objdump -t "$f" | grep -c '^\[')" -eq 0 ] ||
      fail "$(basename "$f") still has its symbol table"
  done
}

norvik_check_windows_program() {
  local app="$1" winapp="$2"
  local ini="$app/norvik.ini"
  printf '<Application>C:\\Program Files\\Winamp\\winamp.exe\r\n' >"$ini"
  touch -d '2000-01-01' "$ini" "$work/before"
  norvik_wine 120 "$winapp\norvik.exe" >"$work/norvik.log" 2>&1 &
  local program=$! status=0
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
  local music="$WINEPREFIX/drive_c/音楽/日本の歌"
  mkdir -p "$music"
  cp "$NORVIK_SHARED_DIR/testdata/id3/jpsonic-v2.4-Mp3tag2.9.7.mp3" "$music/さくら.mp3"
  cp "$NORVIK_SHARED_DIR/testdata/id3/mp3agic-v1tagwithnotrack.mp3" "$music/other.mp3"
  norvik_wine 120 "$winapp\norvik-cli.exe" build 'C:\音楽' --db 'C:\db.txt' >"$work/build.out" 2>&1 ||
    { cat "$work/build.out" >&2; fail "norvik-cli build failed"; }
  local db="$WINEPREFIX/drive_c/db.txt"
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
}
