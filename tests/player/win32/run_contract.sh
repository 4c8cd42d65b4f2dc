#!/usr/bin/env bash
# The Windows player channel's contract test: cross-compiles the channel into a small driver
# and a stand-in player with MinGW-w64, and runs them under Wine without a display in a fresh
# prefix (code page 932). Exits non-zero when a check fails or the run does not finish.
#   run_contract.sh [build dir]     default: <checkout>/build/win32-contract
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
HERE="$ROOT/tests/player/win32"
OUT="${1:-$ROOT/build/win32-contract}"
source "$ROOT/scripts/wine.sh"

CXX=""
for c in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$c" >/dev/null; then CXX="$c"; break; fi
done
if [ -z "$CXX" ] || ! command -v wine >/dev/null; then
  echo "player channel contract: MinGW-w64 (g++-mingw-w64-x86-64) or Wine (wine, wine64) is missing" >&2
  exit 1
fi

mkdir -p "$OUT"
flags=(-std=c++20 -O2 -Wall -Wextra -Wshadow -static -static-libgcc -static-libstdc++)
[ -n "${CI:-}" ] && flags+=(-Werror)
"$CXX" "${flags[@]}" -I"$ROOT/src" "$HERE/contract_driver.cpp" "$ROOT/src/player/playerchannel_win32.cpp" \
  -o "$OUT/contract_driver.exe"
"$CXX" "${flags[@]}" -mwindows -municode "$HERE/standin_player.cpp" -o "$OUT/norvik_standin.exe"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/norvik-wine-contract.XXXXXX")"
cleanup() {
  norvik_wine_end
  rm -rf "$prefix"
}
trap cleanup EXIT

start=$SECONDS
norvik_wine_init "$prefix"
echo "Wine prefix ready after $((SECONDS - start)) s"
status=0
norvik_wine 120 "$OUT/contract_driver.exe" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "player channel contract: the run did not finish within 120 s" >&2
fi
echo "player channel contract under Wine: $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)")" \
  "in $((SECONDS - start)) s"
exit "$status"
