# Shared by the scripts that run Windows programs under Wine without a display:
# a fresh prefix per run, the null graphics driver, code page 932, no debugger on a crash.
# Source it, then:
#   norvik_wine_init <prefix dir>   creates the prefix and exports WINEPREFIX and friends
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

norvik_wine() {
  local seconds="$1"; shift
  timeout --kill-after=10 "$seconds" wine "$@"
}

norvik_wine_end() {
  [ -n "${WINEPREFIX:-}" ] && timeout 30 wineserver -k 2>/dev/null || true
}
