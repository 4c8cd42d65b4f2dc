#!/usr/bin/env bash
# Checks the Debian package as a user meets it:
#   check_linux_package.sh <norvik_..._amd64.deb>
# Its desktop entry (desktop-file-validate), its AppStream metadata (appstreamcli, without
# the network) and the package (lintian: no error; a warning only from the list below, each
# with its reason). Then apt-get installs it on this machine; the installed norvik-cli
# shows its help and its manual page, builds a database over a tree with Japanese names and
# searches it, as a user with a fresh home folder: the database lands in
# ~/.local/share/norvik and nothing is written under /usr, even by root. The installed
# norvik starts offscreen (its main window comes up) with settings in ~/.config/norvik.
# Last, apt-get remove leaves none of the package's files. Needs root (apt-get).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/scripts/lib.sh"
deb="$(realpath "$1")"

# lintian warnings the package keeps, each with its reason (none so far). An entry is a
# tag name; any other warning, and every error, fails the check.
kept_warnings=()

fail() { echo "deb check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
dpkg-query -W -f='${Status}' norvik 2>/dev/null | grep -q 'install ok installed' &&
  fail "a norvik package is installed already; remove it first (apt-get remove norvik)"

work="$(mktemp -d "${TMPDIR:-/tmp}/norvik-deb.XXXXXX")"
installed=0
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq norvik >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- the files of the package -------------------------------------------------------------
dpkg-deb -x "$deb" "$work/root"
desktop="$work/root/usr/share/applications/norvik.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate found faults"
grep -qx 'Name=Norvik' "$desktop" || fail "the desktop entry is not named Norvik"
grep -q '^Comment\[ja\]=.' "$desktop" || fail "the desktop entry has no Japanese comment"
grep -qx 'Categories=AudioVideo;Audio;Player;' "$desktop" || fail "the desktop entry's categories"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.norvik.norvik.metainfo.xml" ||
  fail "appstreamcli found faults in the metadata"
for size in 16 24 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/norvik.png"
  [ -f "$png" ] || fail "no ${size} px icon"
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "the ${size} px icon is not $size x $size"
done
[ -f "$work/root/usr/share/icons/hicolor/scalable/apps/norvik.svg" ] || fail "no scalable icon"
echo "deb check: desktop entry, AppStream metadata and icons are valid"

lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" 2>&1 || {
  cat "$work/lintian.txt" >&2; fail "lintian found errors"; }
grep -E '^[EWI]: ' "$work/lintian.txt" || true
while read -r tag; do
  ok=0
  for k in "${kept_warnings[@]}"; do [ "$tag" = "$k" ] && ok=1; done
  [ "$ok" -eq 1 ] || fail "lintian warning $tag is not one the package keeps"
done < <(sed -n 's/^W: norvik[^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian.txt" | sort -u)
echo "deb check: lintian found no error and no warning but the kept ones"

# ---- installed ----------------------------------------------------------------------------
ls -A /usr/bin >"$work/usrbin.before"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed=1
dpkg -L norvik >"$work/files.txt"
echo "deb check: installed ($(wc -l <"$work/files.txt") paths)"

# A user with a fresh home folder; the program sees no build tree and no XDG overrides.
user_home="$work/home"
mkdir -p "$user_home"
as_user() { (cd "$user_home" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME \
                HOME="$user_home" XDG_RUNTIME_DIR="$work/run" "$@"); }
mkdir -p -m 0700 "$work/run"
[ "$(command -v norvik-cli)" = /usr/bin/norvik-cli ] || fail "norvik-cli is not /usr/bin/norvik-cli"
as_user norvik-cli --help >"$work/help.txt" || fail "norvik-cli --help failed"
grep -q '^Usage: norvik-cli COMMAND' "$work/help.txt" || fail "norvik-cli --help printed no usage"
for page in norvik norvik-cli; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
  # It renders without a warning from groff (lintian reads the same).
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 "$page" 2>"$work/man.err" >/dev/null
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "manual page $page(1) has faults"; }
done

music="$work/音楽/日本の歌"
mkdir -p "$music"
cp "$NORVIK_SHARED_DIR/testdata/id3/jpsonic-v2.4-Mp3tag2.9.7.mp3" "$music/さくら.mp3"
cp "$NORVIK_SHARED_DIR/testdata/id3/mp3agic-v1tagwithnotrack.mp3" "$music/other.mp3"
as_user norvik-cli build "$work/音楽" >"$work/build.out" 2>&1 ||
  { cat "$work/build.out" >&2; fail "norvik-cli build failed"; }
db="$user_home/.local/share/norvik/mp3db.txt"
[ -f "$db" ] || fail "the database is not in ~/.local/share/norvik"
[ "$(grep -c $'\r$' "$db")" -eq 2 ] || fail "the database does not hold the two files"
as_user norvik-cli search 'さくら' --fields file >"$work/search.out" 2>"$work/search.err" ||
  { cat "$work/search.err" >&2; fail "norvik-cli search failed"; }
# One row: the file's tags, its path last.
[ "$(wc -l <"$work/search.out")" -eq 1 ] && [ "$(cut -f5 "$work/search.out")" = "$music/さくら.mp3" ] ||
  { cat "$work/search.out" >&2; fail "search: not the one row"; }
echo "deb check: the installed norvik-cli built ~/.local/share/norvik/mp3db.txt and searched it"
# The player commands load the player channel's module from the package (no session bus here:
# the command fails, but not for want of its module).
as_user env -u DBUS_SESSION_BUS_ADDRESS norvik-cli player stop --player /bin/false \
  >"$work/player.out" 2>"$work/player.err" || true
if grep -q 'player channel' "$work/player.err"; then
  cat "$work/player.err" >&2
  fail "the installed norvik-cli cannot load its player channel"
fi

# The window program: settings in ~/.config/norvik name the player and the folder, so no
# first-start question. Offscreen, Qt 6.4's platform reports each window it makes; the main
# window is the one with size hints (the splash before it has a mask).
mkdir -p "$user_home/.config/norvik"
printf '<Application>/usr/bin/audacious\r\n<SerchPath>%s\r\n' "$work/音楽" \
  >"$user_home/.config/norvik/norvik.ini"
as_user env QT_QPA_PLATFORM=offscreen norvik >"$work/norvik.log" 2>&1 &
program=$!
up=0
for _ in $(seq 600); do  # up to 60 s for the state below; it takes about a second
  grep -q 'does not support propagateSizeHints' "$work/norvik.log" && { up=1; break; }
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
[ "$up" -eq 1 ] || { cat "$work/norvik.log" >&2; fail "norvik's main window did not come up"; }
kill -0 "$program" 2>/dev/null || fail "norvik ended after its window came up"
kill -TERM "$program"
status=0
wait "$program" || status=$?
program=""
[ "$status" -eq 143 ] || { cat "$work/norvik.log" >&2; fail "norvik ended with $status instead of by SIGTERM"; }
echo "deb check: the installed norvik started offscreen and showed its main window"

ls -A /usr/bin >"$work/usrbin.after"
diff "$work/usrbin.before" <(grep -v -x -e norvik -e norvik-cli "$work/usrbin.after") ||
  fail "a file other than the programs appeared in /usr/bin"
for f in mp3db.txt norvik.ini .norvik-write-probe; do
  [ ! -e "/usr/bin/$f" ] && [ ! -e "/usr/share/norvik/$f" ] || fail "$f was written beside the program"
done

# ---- removed ------------------------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq norvik >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
installed=0
left=0
while read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && { echo "left behind: $path" >&2; left=1; }
done <"$work/files.txt"
for d in /usr/share/norvik /usr/share/doc/norvik; do
  [ -e "$d" ] && { echo "left behind: $d" >&2; left=1; }
done
[ "$left" -eq 0 ] || fail "apt-get remove left files of the package"
dpkg-query -W -f='${Status}' norvik 2>/dev/null | grep -q 'install ok installed' &&
  fail "the package is still installed"
echo "deb check: apt-get remove left no file of the package"
echo "deb check: passed"
