#!/usr/bin/env bash
# demo.sh with ZUMO_COM1 naming a device that does not exist: it says so and
# ends non-zero before building anything, instead of quietly using the
# simulated terminal.
set -uo pipefail
demo=$1
out=$(ZUMO_COM1=/nonexistent/ttyNONE BUILD_DIR=/nonexistent/build timeout 20 "$demo" 2>&1)
rc=$?
if [[ $rc -ne 2 ]]; then
  echo "expected exit status 2, got $rc: $out" >&2
  exit 1
fi
if ! grep -q '^demo.sh: ZUMO_COM1=/nonexistent/ttyNONE is not a serial device' <<<"$out"; then
  echo "the reason is missing: $out" >&2
  exit 1
fi
