#!/usr/bin/env bash
# Checks a built Zumow32d.dll without running it:
#   check_dll.sh DLL x86_64|i686
# - it is a DLL for that machine;
# - it exports exactly ExecZumo, AbortZumo and GetZumoDllVersion, by these
#   plain names (no "@bytes" of __stdcall, no leading underscore);
# - it imports nothing but Windows' own DLLs (no toolkit, no compiler
#   runtime to ship beside it);
# - its version resource carries the file version 1.2.0.0 and its texts.
set -euo pipefail
dll=${1:?usage: check_dll.sh DLL ARCH}
arch=${2:?}
objdump=$arch-w64-mingw32-objdump
fail() { echo "FAIL ($dll): $*" >&2; exit 1; }

headers=$("$objdump" -p "$dll")
case $arch in
x86_64) format=pei-x86-64 ;;
i686) format=pei-i386 ;;
*) fail "unknown architecture $arch" ;;
esac
grep -q "file format $format" <<<"$headers" || fail "not $format"
grep -q "DLL" <<<"$(sed -n '/^Characteristics/,/^$/p' <<<"$headers")" || fail "not a DLL"

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
[[ $exports == "AbortZumo ExecZumo GetZumoDllVersion " ]] || fail "exports '$exports'"

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
for name in $imports; do
  case $name in
  kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | advapi32.dll | api-ms-win-*) ;;
  *) fail "imports $name (all imports: $imports)" ;;
  esac
done

# VS_FIXEDFILEINFO: the signature 0xFEEF04BD, then version 1.2.0.0 as
# two 32-bit words (major << 16 | minor, build << 16 | revision).
python3 - "$dll" <<'PY' || fail "version resource"
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
assert at > 0, "no fixed file info"
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
assert (file_ms, file_ls, product_ms, product_ls) == (0x10002, 0, 0x10002, 0), "version words"
for text in ("Orvanta for Windows95/NT dll file", "Orvanta for Windows95/NT", "Zumow32d.dll", "1, 2, 0, 0"):
    assert text.encode("utf-16-le") in data, text
PY
echo "PASS ($dll: $exports)"
