#!/bin/bash
# How CTest runs a Windows test program under Wine (the cross build's test emulator,
# cmake/windows-toolchain.cmake). Wine now and then fails to start a program at all: the new
# process ends before its start-up is done, prints nothing and runs none of the program's
# code (CreateProcess's ERROR_INTERNAL_ERROR inside Wine; tests/support/clirun.cpp meets the
# same for the programs a test starts). A test program always prints its first line at once,
# so a run that fails within two seconds without a byte of output is such a start: it is
# started again, at most twice, and said so on standard error. Every other run, failed or
# not, is the test's result as it is.
out="$(mktemp "${TMPDIR:-/tmp}/norvik-wine-test.XXXXXX")" || exit 1
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
  started=$(date +%s%N)
  wine "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  took_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$took_ms" -ge 2000 ] || [ "$attempt" -eq 3 ]; then
    exit "$status"
  fi
  echo "[wine-test] $1 did not start (status $status, nothing printed, ${took_ms} ms): started again" >&2
done
