# The Windows build (MinGW-w64 cross build with the Qt SDK of ../shared/windows/) and running
# its programs under Wine. Sourced by scripts/test and scripts/package-windows after lib.sh.
#   norvik_windows_build <build dir> <cmake options...>  unpacks the SDK there, configures, builds
#   norvik_windows_env <build dir>                       exports what the programs need under Wine
#   norvik_windows_ctest <build dir> <ctest options...>  every test under Wine in a fresh prefix
source "$ROOT/scripts/wine.sh"

NORVIK_WINDOWS_SHARED="$ROOT/../shared/windows"
NORVIK_MINGW_RUNTIME_DIRS=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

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
  # The toolchain reads the SDK folder from the environment in CMake's own test projects.
  export NORVIK_WINDOWS_SDK="$ROOT/$dir/sdk"
  norvik_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$NORVIK_WINDOWS_SHARED/mingw-w64-x86_64.cmake" \
    -DNORVIK_WINDOWS_SDK="$NORVIK_WINDOWS_SDK" "$@"
}

# Windows path of a folder of this machine, as Wine's Z: drive shows it.
norvik_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

norvik_windows_env() {
  local dir="$ROOT/$1"
  local path
  path="$(norvik_windows_path "$dir/sdk/bin")"
  local d
  for d in "${NORVIK_MINGW_RUNTIME_DIRS[@]}"; do path+=";$(norvik_windows_path "$d")"; done
  export WINEPATH="$path"
  # The offscreen platform finds no fonts on Windows by itself: a folder with a Japanese one.
  mkdir -p "$dir/fonts"
  # IPAGothic sets Latin letters at a fixed width, IPAPGothic at their own.
  ln -sf /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$dir/fonts/ipag.ttf"
  ln -sf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf "$dir/fonts/ipagp.ttf"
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
  trap 'norvik_wine_end; rm -rf "$prefix"' EXIT
  norvik_wine_init "$prefix/prefix"
  norvik_windows_env "$dir"
  # A wine process that hangs is ended by CTest's per-test time-out; this one bounds the run.
  timeout --kill-after=30 3600 ctest --test-dir "$ROOT/$dir" "$@"
)
