#!/bin/sh
# Runs a test against a real player: in a network namespace of its own (no network: the
# player looks lyrics and covers up on outside hosts when a track plays) where that can be
# made (unshare -n needs root), and on a private session bus. Without the namespace the
# test is told so (NORVIK_NETWORK_ISOLATED=0) and skips what would play.
if unshare -n true 2>/dev/null; then
  NORVIK_NETWORK_ISOLATED=1 exec unshare -n dbus-run-session -- "$@"
fi
NORVIK_NETWORK_ISOLATED=0 exec dbus-run-session -- "$@"
