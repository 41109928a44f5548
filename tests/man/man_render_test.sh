#!/usr/bin/env bash
# Renders manual pages with man -l as a reader sees them and fails on what
# must not show: scdoc markup left as text ("_N_", "*bold*"), a caption's
# "&" accelerator, or a warning from the formatter. First it renders a
# fixture page to show that each kind of leftover is caught.
# usage: man_render_test.sh SCDOC FIXTURE.scd PAGE...
set -euo pipefail
scdoc=$1 fixture=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/zumo-man.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8

# An underscore belongs to a name only with a letter or digit on both sides
# (Er_NOERROR, ZUMO_COM1); "*" never shows; "&" before a letter is an accelerator.
leftover='(?<![A-Za-z0-9])_|_(?![A-Za-z0-9])|\*|&[A-Za-z]'

render() { # page -> rendered text on stdout; formatter warnings in $work/warnings
  man --warnings -l "$1" 2>"$work/warnings"
}

failures=0
"$scdoc" <"$fixture" >"$work/leftover.1"
render "$work/leftover.1" >"$work/fixture.txt"
while read -r kind rest; do
  case $kind in
    bad) grep -qP "$leftover" <<<"$rest" || { echo "FAIL: checker misses: $kind $rest" >&2; failures=$((failures + 1)); } ;;
    good) ! grep -qP "$leftover" <<<"$rest" || { echo "FAIL: checker flags: $kind $rest" >&2; failures=$((failures + 1)); } ;;
  esac
done <"$work/fixture.txt"
cases=$(grep -cE '^\s+(bad|good) ' "$work/fixture.txt" || true)
[[ $cases -eq 9 ]] || { echo "FAIL: the fixture rendered $cases cases, not 9" >&2; failures=$((failures + 1)); }

for page in "$@"; do
  text=$(render "$page")
  [[ -n $text ]] || { echo "FAIL: $page renders empty" >&2; failures=$((failures + 1)); continue; }
  if [[ -s $work/warnings ]]; then
    echo "FAIL: $(basename "$page"): formatter warnings:" >&2
    cat "$work/warnings" >&2
    failures=$((failures + 1))
  fi
  if grep -nP "$leftover" <<<"$text" >"$work/hits"; then
    echo "FAIL: $(basename "$page"): markup left in the rendered text:" >&2
    cat "$work/hits" >&2
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] || exit 1
echo "$# pages render clean"
