#!/usr/bin/env bash
# Checks the Windows installer as a user meets it, under Wine without a display:
#   check_windows_installer.sh <norvik-...-setup.exe>
# A silent install (/S) into a fresh prefix puts exactly the zip's files and the uninstaller
# into %LOCALAPPDATA%\Programs\Norvik, a Start-menu entry and an entry in the list of
# programs; the installed norvik.exe starts and saves its settings, and norvik-cli.exe
# builds into its program folder. A silent uninstall then keeps exactly mp3db.txt, its index
# and norvik.ini and removes everything else (files, folders, link, registry entries).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HERE="$ROOT/tests/package"
source "$ROOT/scripts/lib.sh"
source "$ROOT/scripts/wine.sh"
setup="$(realpath "$1")"
stage="$(dirname "$setup")/installer/stage"  # what the installer was built from

fail() { echo "installer check: $*" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/norvik-installer.XXXXXX")"
cleanup() {
  norvik_wine_end
  rm -rf "$work"
}
trap cleanup EXIT
source "$HERE/windows_program_checks.sh"
norvik_windowprobe

unset WINEPATH
for v in $(env | sed -n 's/^\(WINEQT_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
start=$SECONDS
norvik_wine_init "$work/prefix"
unix_path() { norvik_wine 60 winepath -u "$1" 2>/dev/null | tr -d '\r'; }
folder_of() { norvik_wine 60 cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
localappdata="$(folder_of LOCALAPPDATA)"
appdata="$(folder_of APPDATA)"
winapp="$localappdata\\Programs\\Norvik"
app="$(unix_path "$winapp")"
link="$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs")/Norvik.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvik'

norvik_wine 300 "$setup" /S || fail "the silent install failed"
timeout 60 wineserver -w || true
[ -d "$app" ] || fail "nothing was installed into $winapp"
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
diff <(listing "$stage"; echo ./uninstall.exe) <(listing "$app" | LC_ALL=C sort) >"$work/files.diff" ||
  { cat "$work/files.diff" >&2; fail "the installed files are not the package's"; }
[ -f "$link" ] || fail "no Start-menu entry ($link)"
norvik_wine 60 reg query "$key" /v UninstallString >"$work/reg.out" 2>&1 ||
  fail "no entry in the list of programs"
grep -q 'uninstall.exe' "$work/reg.out" || fail "the uninstall entry names no uninstaller"
echo "installer check: installed into $winapp with a Start-menu entry after $((SECONDS - start)) s"

norvik_check_windows_files "$app"
norvik_check_windows_program "$app" "$winapp"
# The database in the program folder (it is writable), and an index beside it.
norvik_wine 120 "$winapp\\norvik-cli.exe" build 'C:\音楽' >"$work/build2.out" 2>&1 ||
  { cat "$work/build2.out" >&2; fail "norvik-cli build into the program folder failed"; }
[ -f "$app/mp3db.txt" ] || fail "the build did not write mp3db.txt beside the program"
[ -f "$app/mp3db.idx" ] || printf 'index' >"$app/mp3db.idx"
kept="$work/kept"
mkdir "$kept"
cp "$app/mp3db.txt" "$app/mp3db.idx" "$app/norvik.ini" "$kept/"

norvik_wine 120 "$app/uninstall.exe" /S || fail "the silent uninstall failed"
timeout 60 wineserver -w || true  # the uninstaller runs on from a copy of itself
[ "$(listing "$app")" = "$(printf './mp3db.idx\n./mp3db.txt\n./norvik.ini')" ] ||
  { listing "$app" >&2; fail "the uninstall did not keep exactly the database, its index and the settings"; }
for f in mp3db.txt mp3db.idx norvik.ini; do
  cmp -s "$kept/$f" "$app/$f" || fail "the uninstall changed $f"
done
[ ! -e "$link" ] || fail "the Start-menu entry is still there"
if norvik_wine 60 reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
echo "installer check: the silent uninstall kept the database, its index and the settings, removed the rest"
echo "installer check: passed in $((SECONDS - start)) s"
