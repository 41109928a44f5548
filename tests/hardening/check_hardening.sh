#!/usr/bin/env bash
# Reads every ELF file under the given files and directories and fails
# where one lacks a hardening feature:
#   - position independent (a program is PIE: type DYN);
#   - relocations read-only and bound at start (GNU_RELRO and BIND_NOW);
#   - stack protector, stack clash and control flow protection: the switches
#     the file records (.GCC.command.line) name them; a file that records
#     none must at least import __stack_chk_fail;
#   - fortified libc calls (imports a __*_chk function wherever it imports
#     a function that has one), unless --no-fortify.
# usage: check_hardening.sh [--no-fortify] PATH...
set -euo pipefail
fortify=1
if [[ ${1:-} == --no-fortify ]]; then fortify=0; shift; fi
[[ $# -gt 0 ]] || { echo "usage: $0 [--no-fortify] PATH..." >&2; exit 2; }

# Functions that _FORTIFY_SOURCE replaces by a checking variant where it
# can tell the size of the buffer.
fortifiable='memcpy|memmove|memset|mempcpy|strcpy|stpcpy|strncpy|strcat|strncat|sprintf|snprintf|vsprintf|vsnprintf|fprintf|printf|vfprintf|vprintf|read|pread|recv|fgets|getcwd|readlink|realpath'

problems=()
checked=0
check() {
  local elf=$1 header program dynamic symbols switches
  header=$(readelf -hW "$elf" 2>/dev/null) || { problems+=("$elf: readelf failed"); return; }
  program=$(readelf -lW "$elf" 2>/dev/null || true)
  dynamic=$(readelf -dW "$elf" 2>/dev/null || true)
  symbols=$(readelf --dyn-syms -W "$elf" 2>/dev/null || true)
  switches=$(readelf -p .GCC.command.line "$elf" 2>/dev/null || true)

  [[ $header == *"Type:"*"DYN"* ]] || problems+=("$elf: not position independent")
  [[ $program == *GNU_RELRO* ]] || problems+=("$elf: no read-only relocations (GNU_RELRO)")
  [[ $dynamic =~ BIND_NOW|FLAGS_1.*NOW ]] || problems+=("$elf: relocations not bound at start (-z now)")
  if [[ $fortify -eq 1 ]] && grep -Eq " UND ($fortifiable)(@|$)" <<<"$symbols" &&
     ! grep -Eq " UND __[a-z]+_chk(@|$)" <<<"$symbols"; then
    problems+=("$elf: libc calls not fortified")
  fi
  if [[ -n $switches ]]; then
    local flag
    for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
      [[ $switches == *"$flag"* ]] || problems+=("$elf: built without $flag")
    done
  elif [[ $symbols != *__stack_chk_fail* ]]; then
    problems+=("$elf: no stack protector")
  fi
  checked=$((checked + 1))
}

while IFS= read -r -d '' file; do
  [[ -L $file ]] && continue
  magic=$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')
  [[ $magic == 7f454c46 ]] && check "$file"
done < <(find "$@" -type f -print0)

if [[ $checked -lt 4 ]]; then
  echo "FAIL: only $checked ELF files found in $*" >&2
  exit 1
fi
if [[ ${#problems[@]} -gt 0 ]]; then
  printf 'FAIL: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "$checked ELF files hardened"
