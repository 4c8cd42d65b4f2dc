# Shared by the scripts that run Windows programs under Wine without a display:
# a fresh prefix per run, the null graphics driver, code page 932, no debugger on a crash.
# Source it, then:
#   norvik_wine_init <prefix dir>   creates the prefix and exports WINEPREFIX and friends
#   norvik_wine_session <log file>  starts the prefix's server and session before a test run
#   norvik_wine <seconds> <args...> runs one wine command with a time-out
#   norvik_wine_end                 ends the prefix's wineserver
# Wine drops every QT_* variable: pass them as WINEQT_* (WINEQT_QPA_PLATFORM=offscreen).

norvik_has_ja_locale() { locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; }

norvik_wine_locale() {
  # Code page 932 needs LC_ALL=ja_JP.UTF-8, which needs the locale to exist: without it Wine
  # would run every program in another code page, so a locale that cannot be made stops here.
  norvik_has_ja_locale && return 0
  localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8 || true
  if ! norvik_has_ja_locale; then
    echo "the ja_JP.UTF-8 locale is missing and could not be made (localedef, package locales):" \
      "Wine would not run in code page 932" >&2
    exit 1
  fi
}

norvik_wine_init() {
  local prefix="$1"
  norvik_wine_locale
  mkdir -p "$prefix"
  export WINEPREFIX="$prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  export WINEARCH=win64
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
  timeout 120 wine wineboot -i >/dev/null 2>&1 || true
  timeout 60 wineserver -w || true
  # Without a display the null driver must be chosen before the first window.
  timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  timeout 60 wineserver -w || true
}

# Wine hands every process it starts the Unix standard error of the process that starts it
# (whatever that process's Windows handles are). Left to itself, the first program of a run
# starts the wineserver, the session's wineboot --init (services.exe, winedevice, plugplay,
# rpcss, svchost), and these hold that program's standard error open until they end: for
# CTest that test goes on until the last one has finished (its time is the whole run's, and a
# run longer than its time-out fails it), and several test programs starting at once race to
# start them. Here the server is kept (-p: until norvik_wine_end) and the session booted, with
# their output in <log file>, before any test runs. The desktop (explorer.exe /desktop) is
# still started by the first program that needs it and lives on while programs use it (and
# one second more), so it holds a test's output for seconds at most; holding it open for the
# whole run was tried and left out (it made no difference to that, nor to Wine's rare failed
# starts: support/clirun.cpp).
norvik_wine_session() {
  local log="$1"
  wineserver -p </dev/null >>"$log" 2>&1 || true  # returns once the server runs
  # The session's first program boots it (and waits for the boot to be done).
  norvik_wine 120 cmd.exe /c exit </dev/null >>"$log" 2>&1 || true
}

norvik_wine() {
  local seconds="$1"; shift
  timeout --kill-after=10 "$seconds" wine "$@"
}

norvik_wine_end() {
  [ -n "${WINEPREFIX:-}" ] && timeout 30 wineserver -k 2>/dev/null || true
}
