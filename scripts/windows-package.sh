# Packing the Windows program (sourced after lib.sh and windows.sh by scripts/package-windows
# and the package checks):
#   norvik_windows_version <build dir>          the project version of that build
#   norvik_windows_stage <build dir> <folder>   fills the folder with what the program needs
#   norvik_windows_pack <build dir> <zip>       stages and packs the reproducible zip
#   norvik_windows_installer <build dir> <exe>  stages and builds the NSIS installer

norvik_windows_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }

# Every time stamp of the package: the last commit's, or the epoch outside a checkout.
norvik_source_date_epoch() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 0)"
  fi
  export SOURCE_DATE_EPOCH
}

norvik_windows_stage() {
  local build="$1" stage="$2"
  local sdk="$build/sdk" strip=x86_64-w64-mingw32-strip
  norvik_source_date_epoch
  rm -rf "$stage"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/licenses"
  # Every executable and DLL without its symbols (the build keeps them; libstdc++ carries
  # 20 MB). strip writes SOURCE_DATE_EPOCH into each PE header's time stamp.
  "$strip" --strip-all -o "$stage/norvik.exe" "$build/bin/norvik.exe"
  "$strip" --strip-all -o "$stage/norvik-cli.exe" "$build/bin/norvik-cli.exe"
  local dll
  for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libzlib.dll; do
    "$strip" --strip-all -o "$stage/$dll" "$sdk/bin/$dll"
  done
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    "$strip" --strip-all -o "$stage/$dll" "$(norvik_mingw_runtime_dir "$dll")/$dll"
  done
  "$strip" --strip-all -o "$stage/platforms/qwindows.dll" "$sdk/plugins/platforms/qwindows.dll"
  "$strip" --strip-all -o "$stage/styles/qwindowsvistastyle.dll" "$sdk/plugins/styles/qwindowsvistastyle.dll"
  # .qm files are the same on every platform; the SDK has none.
  cp /usr/share/qt6/translations/qtbase_ja.qm "$stage/translations/"
  cp -r "$build/bin/manual" "$stage/manual"
  # The README in Japanese, as Notepad reads it everywhere: UTF-8 with a byte-order mark, CR LF.
  { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$ROOT/packaging/windows/README-ja.txt"; } >"$stage/README.txt"
  sed 's/$/\r/' "$ROOT/LICENSE" >"$stage/licenses/LICENSE-norvik.txt"
  cp "$NORVIK_WINDOWS_SHARED"/LICENSES/* "$stage/licenses/"
  # The MinGW-w64 runtime (libstdc++, libgcc: GPL with the GCC Runtime Library Exception;
  # winpthreads): the terms as Debian ships them with the compiler.
  cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licenses/gcc-mingw-w64-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64.txt"
  chmod -R u=rwX,go=rX "$stage"

  # Every DLL the programs and plug-ins load is in the package or part of Windows.
  local missing=0 f
  for f in "$stage"/*.exe "$stage"/*.dll "$stage"/platforms/*.dll "$stage"/styles/*.dll; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
      [ -f "$stage/$dll" ] && continue
      case "${dll,,}" in
        kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|\
        comdlg32.dll|winmm.dll|ws2_32.dll|imm32.dll|uxtheme.dll|dwmapi.dll|shlwapi.dll|\
        version.dll|netapi32.dll|userenv.dll|mpr.dll|wtsapi32.dll|setupapi.dll|winspool.drv|\
        msvcrt.dll|dwrite.dll|d3d9.dll|d3d11.dll|dxgi.dll|authz.dll|comctl32.dll|crypt32.dll|\
        api-ms-win-*|psapi.dll|bcrypt.dll|ntdll.dll|opengl32.dll|secur32.dll|shcore.dll) ;;
        *) echo "package-windows: $(basename "$f") needs $dll, which the package lacks" >&2; missing=1 ;;
      esac
    done
  done
  [ "$missing" -eq 0 ] || return 1
  # Same time stamp on every file, so anything made from the folder does not depend on when.
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

norvik_windows_pack() {
  local build="$1" zip="$2"
  local name
  name="$(basename "$zip" .zip)"
  local top="$build/package"
  norvik_windows_stage "$build" "$top/$name" || return 1
  rm -f "$zip"
  # Files only, in byte order, each with the commit's time and nothing else of the file system.
  python3 "$ROOT/scripts/reproducible-zip.py" "$zip" "$top" "$name" "$SOURCE_DATE_EPOCH"
}

norvik_windows_installer() {
  local build="$1" setup="$2"
  local stage="$build/installer/stage" files="$build/installer/files.nsh"
  norvik_windows_stage "$build" "$stage" || return 1
  # The uninstaller removes what the installer put there: each file, then each folder,
  # deepest first.
  (cd "$stage" && {
     find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
     find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
   }) >"$files"
  rm -f "$setup"
  makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$(norvik_windows_version "$build")" -DSTAGE="$stage" -DFILES="$files" \
    -DICON="$build/icons/norvik.ico" -DOUTFILE="$setup" "$ROOT/packaging/windows/norvik.nsi"
}
