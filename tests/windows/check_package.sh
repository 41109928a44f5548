#!/usr/bin/env bash
# The Windows package: check_package.sh BUILD_DIR VERSION
# The ZIP holds both DLLs and zumow.exe (each the build's own, byte for
# byte), the header and the docs, and nothing else.
set -euo pipefail
build=${1:?usage: check_package.sh BUILD_DIR VERSION}
version=${2:?}
zip_file=$build/zumow-windows-$version.zip
fail() { echo "FAIL ($zip_file): $*" >&2; exit 1; }
[[ -f $zip_file ]] || fail "missing"

listed=$(unzip -Z1 "$zip_file" | grep -v '/$' | sort | tr '\n' ' ')
prefix=zumow-windows-$version
expected=$(printf '%s\n' "$prefix/engine-api.md" "$prefix/i686/Zumow32d.dll" "$prefix/i686/zumow.exe" \
  "$prefix/windows.md" "$prefix/x86_64/Zumow32d.dll" "$prefix/x86_64/zumow.exe" "$prefix/zumow32d.h" |
  sort | tr '\n' ' ')
[[ $listed == "$expected" ]] || fail "holds '$listed'"

check() { # PATH-IN-ZIP FILE
  unzip -p "$zip_file" "$prefix/$1" | cmp -s - "$2" || fail "$1 differs from $2"
}
check x86_64/Zumow32d.dll "$build/bin/Zumow32d.dll"
check i686/Zumow32d.dll "${build}32/bin/Zumow32d.dll"
check x86_64/zumow.exe "$build/bin/zumow.exe"
echo "PASS ($zip_file)"
