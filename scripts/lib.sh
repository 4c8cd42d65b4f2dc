# Shared by scripts/run, scripts/test and scripts/bench: install what is missing, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The shared folder beside the checkout (test data, the Windows SDK); CMake gets the same one.
NORVIK_SHARED_DIR="$(realpath -m "${NORVIK_SHARED_DIR:-$ROOT/../shared}")"
export NORVIK_SHARED_DIR

norvik_packages() { grep -v -e '^#' -e '^[[:space:]]*$' "$ROOT/scripts/packages.txt"; }

norvik_install_packages() {
  local missing=()
  local p
  for p in $(norvik_packages) "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
}

# Parallel jobs for builds and test runs: NORVIK_JOBS, or every core.
norvik_jobs() { echo "${NORVIK_JOBS:-$(nproc)}"; }

# norvik_build <build dir> <cmake options...>
norvik_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DNORVIK_SHARED_DIR="$NORVIK_SHARED_DIR" "$@"
  cmake --build "$ROOT/$dir" --parallel "$(norvik_jobs)"
}

# norvik_configure_preset <preset> [<build dir>] <cmake options...>: configures one of
# CMakePresets.json's configurations (test, asan, win, fuzz) in build/<preset>, or in the
# build dir given. norvik_build_preset does the same and builds it.
norvik_configure_preset() {
  local preset="$1"; shift
  local dir="build/$preset"
  if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then dir="$1"; shift; fi
  (cd "$ROOT" && cmake --preset "$preset" -B "$ROOT/$dir" -DNORVIK_SHARED_DIR="$NORVIK_SHARED_DIR" "$@")
}
norvik_build_preset() {
  local preset="$1" dir="build/$1"
  [ $# -gt 1 ] && [ "${2#-}" = "$2" ] && dir="$2"
  norvik_configure_preset "$@"
  cmake --build "$ROOT/$dir" --parallel "$(norvik_jobs)"
}
