# The Windows build (MinGW-w64 cross build with the Qt SDK of NORVIK_SHARED_DIR/windows/) and running
# its programs under Wine. Sourced by scripts/test and scripts/package-windows after lib.sh.
#   norvik_windows_build <build dir> <cmake options...>  unpacks the SDK there, configures, builds
#   norvik_windows_env <build dir>                       exports what the programs need under Wine
#   norvik_windows_ctest <build dir> <ctest options...>  every test under Wine in a fresh prefix
source "$ROOT/scripts/wine.sh"

NORVIK_WINDOWS_SHARED="$NORVIK_SHARED_DIR/windows"
NORVIK_MINGW_CXX=x86_64-w64-mingw32-g++-posix

# The folder of one MinGW-w64 runtime DLL, as the compiler finds it (it prints the name alone
# when it has no such file).
norvik_mingw_runtime_dir() {
  local found
  found="$("$NORVIK_MINGW_CXX" -print-file-name="$1")"
  [ "$found" != "$1" ] && [ -f "$found" ] || { echo "MinGW-w64 runtime $1 not found" >&2; return 1; }
  dirname "$(realpath "$found")"
}
# norvik_mingw_runtime_dirs: fills NORVIK_MINGW_RUNTIME_DIRS with the folders of the runtime
# DLLs (libstdc++ and libgcc in one, winpthreads in another). Called once the compiler is
# installed, not when this file is sourced.
NORVIK_MINGW_RUNTIME_DIRS=()
norvik_mingw_runtime_dirs() {
  local dll dir
  NORVIK_MINGW_RUNTIME_DIRS=()
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    dir="$(norvik_mingw_runtime_dir "$dll")" || exit 1
    [[ " ${NORVIK_MINGW_RUNTIME_DIRS[*]} " == *" $dir "* ]] || NORVIK_MINGW_RUNTIME_DIRS+=("$dir")
  done
}

# The file of an installed font family, as fontconfig matches it; fails when fontconfig
# would only offer another family in its place.
norvik_font_file() {
  local family="$1" families
  families="$(fc-match -f '%{family}' "$family")"
  case ",$families," in
    *",$family,"*) realpath "$(fc-match -f '%{file}' "$family")" ;;
    *) echo "font family $family is not installed (fontconfig offers $families)" >&2; return 1 ;;
  esac
}

norvik_windows_sdk() {
  local dir="$1"
  local tarball="$NORVIK_WINDOWS_SHARED/qt6-mingw64-sdk.tar.xz"
  local stamp="$dir/sdk/.unpacked"
  if [ ! -f "$stamp" ] || [ "$tarball" -nt "$stamp" ]; then
    rm -rf "$dir/sdk"
    mkdir -p "$dir"
    tar -C "$dir" -xJf "$tarball"
    touch "$stamp"
  fi
}

norvik_windows_build() {
  local dir="$1"; shift
  norvik_windows_sdk "$ROOT/$dir"
  # CMakePresets.json's "win": the toolchain takes the SDK unpacked into the build folder.
  norvik_build_preset win "$dir" -DNORVIK_WINDOWS_SDK="$ROOT/$dir/sdk" "$@"
}

# Windows path of a folder of this machine, as Wine's Z: drive shows it.
norvik_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

norvik_windows_env() {
  local dir="$ROOT/$1"
  local path
  path="$(norvik_windows_path "$dir/sdk/bin")"
  local d
  norvik_mingw_runtime_dirs
  for d in "${NORVIK_MINGW_RUNTIME_DIRS[@]}"; do path+=";$(norvik_windows_path "$d")"; done
  export WINEPATH="$path"
  # The offscreen platform finds no fonts on Windows by itself: a folder with a Japanese one.
  mkdir -p "$dir/fonts"
  # IPAGothic sets Latin letters at a fixed width, IPAPGothic at their own.
  local family file
  for family in IPAGothic IPAPGothic; do
    file="$(norvik_font_file "$family")" || exit 1
    ln -sf "$file" "$dir/fonts/$(basename "$file")"
  done
  # Wine passes no QT_* variable on; WINEQT_* reach the program as QT_*.
  export WINEQT_QPA_PLATFORM=offscreen
  export WINEQT_QPA_FONTDIR="Z:$dir/fonts"
  export WINEQT_FORCE_STDERR_LOGGING=1
}

# Runs in a subshell: the prefix, the locale and the display settings stay inside.
norvik_windows_ctest() (
  local dir="$1"; shift
  local prefix
  prefix="$(mktemp -d "${TMPDIR:-/tmp}/norvik-wine.XXXXXX")"
  # The folder is written into the trap now: by the time it runs, this function's locals are
  # gone, and with them (under set -u) the removal after a failed run.
  trap "norvik_wine_end; rm -rf $(printf '%q' "$prefix")" EXIT
  norvik_wine_init "$prefix/prefix"
  norvik_wine_session "$prefix/session.log"
  norvik_windows_env "$dir"
  # A wine process that hangs is ended by CTest's per-test time-out; this one bounds the run.
  timeout --kill-after=30 3600 ctest --test-dir "$ROOT/$dir" "$@"
)
