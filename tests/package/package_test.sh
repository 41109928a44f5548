#!/usr/bin/env bash
# Builds the Debian package from a built tree into a temporary directory and
# checks it: lintian finds no error, the programs and the engine are stripped
# with their debug symbols in the -dbgsym package, and the files Debian asks
# for (copyright, changelog, compressed manual pages, a maintainer address,
# the desktop entry in both languages) are there, and every image carries
# the hardening flags.
# usage: package_test.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zumo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/dalvex_*.deb)
dbgs=("$work"/out/dalvex-dbgsym_*.ddeb)
[[ ${#debs[@]} -eq 1 ]] || { echo "FAIL: expected one dalvex package, got ${debs[*]:-none}" >&2; exit 1; }
[[ ${#dbgs[@]} -eq 1 ]] || { echo "FAIL: expected one dalvex-dbgsym package, got ${dbgs[*]:-none}" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "${dbgs[0]}" "$work/dbg"
root=$work/root
version=$(dpkg-deb -f "$deb" Version)

# Programs and engine: no debug sections, and a build ID whose debug file
# in the -dbgsym package carries the symbols.
elves=("$root"/usr/bin/* "$root"/usr/lib/libZumow32d.so.*.*)
[[ ${#elves[@]} -ge 4 ]] || fail "programs or engine missing: ${elves[*]}"
for elf in "${elves[@]}"; do
  name=${elf#"$root"}
  [[ -L $elf ]] && continue
  # Section lists are read whole first: under pipefail, grep -q ending the
  # pipe early would fail readelf with SIGPIPE and turn a match into a miss.
  sections=$(readelf -S --wide "$elf" 2>/dev/null || true)
  if [[ $sections == *.debug_* ]]; then fail "$name keeps debug sections"; fi
  id=$(readelf -n "$elf" 2>/dev/null | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
  [[ -n $id ]] || { fail "$name has no build ID"; continue; }
  debug=$work/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  if [[ ! -f $debug ]]; then fail "$name: no debug file for build ID $id"
  else
    sections=$(readelf -S --wide "$debug" 2>/dev/null || true)
    [[ $sections == *.debug_info* ]] || fail "$name: debug file without .debug_info"
  fi
done

# Every program and library as shipped is hardened.
"$(dirname "$0")/../hardening/check_hardening.sh" "$root" || fail "the package holds images without hardening"

# Manual pages: one per program, gzip -9n (no stored name, time stamp 0).
for program in "$root"/usr/bin/*; do
  page=$root/usr/share/man/man1/$(basename "$program").1.gz
  if [[ ! -f $page ]]; then fail "no manual page for $(basename "$program")"; continue; fi
  header=$(od -An -tx1 -N8 "$page" | tr -d ' \n')
  [[ ${header:6:2} == 00 ]] || fail "$(basename "$page") stores its name (flags ${header:6:2})"
  [[ ${header:8:8} == 00000000 ]] || fail "$(basename "$page") stores a time stamp"
  gzip -t "$page" || fail "$(basename "$page") is not valid gzip"
done

doc=$root/usr/share/doc/dalvex
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
for file in README.md operator.md platform.md result-codes.md images/FormMain-sl.png; do
  [[ -f $doc/$file ]] || fail "the package lacks the documentation's $file"
done
top=$(zcat "$doc/changelog.gz" | head -1)
[[ $top == "dalvex ($version) "* ]] || fail "changelog's first entry '$top' is not version $version"

dpkg-deb -f "$deb" Maintainer | grep -Eq '<[^@ ]+@[^@ ]+>' || fail "maintainer without an e-mail address"

desktop=$root/usr/share/applications/dalvex.desktop
for key in 'Name[sl]' 'Name[hr]' 'GenericName[sl]' 'GenericName[hr]' 'Comment[sl]' 'Comment[hr]'; do
  grep -Fq "$key=" "$desktop" || fail "desktop entry lacks $key"
done

# lintian on both packages: errors fail the test; warnings are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" "${dbgs[0]}" >"$work/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
cat "$work/lintian.log"

[[ $failures -eq 0 ]] || exit 1
echo "package $version: checks passed"
