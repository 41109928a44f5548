#!/usr/bin/env bash
# Builds the Windows engine with Debian's MinGW-w64 cross compilers:
#   build-windows/bin/    Zumow32d.dll (x86-64), zumow.exe, zumo_caller.exe
#   build-windows32/bin/  Zumow32d.dll (i686, __stdcall entries), zumow.exe
#
#   scripts/build-windows.sh [--package] [--build-dir DIR]
#     --package        also makes DIR/zumow-windows-VERSION.zip: both DLLs,
#                      zumow.exe, the header and docs/engine-api.md
#     --build-dir DIR  build into DIR and DIR32 instead
# Installs the packages it needs first (scripts/install-deps.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

package=false
build=$top/build-windows
while [[ $# -gt 0 ]]; do
  case $1 in
  --package) package=true ;;
  --build-dir) build=${2:?--build-dir needs a folder}; shift ;;
  *) echo "usage: scripts/build-windows.sh [--package] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
"$top/scripts/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
for arch in x86_64 i686; do
  dir=$build
  [[ $arch == i686 ]] && dir=${build}32
  cmake -S "$top" -B "$dir" -G Ninja -DZUMO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-$arch.cmake" "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
done

if $package; then
  version=$(sed -n 's/^project(Zumo VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  stage=$build/package/zumow-windows-$version
  rm -rf "$build/package"
  mkdir -p "$stage/x86_64" "$stage/i686"
  cp "$build/bin/Zumow32d.dll" "$build/bin/zumow.exe" "$stage/x86_64/"
  cp "${build}32/bin/Zumow32d.dll" "${build}32/bin/zumow.exe" "$stage/i686/"
  cp "$top/engine/include/zumow32d.h" "$top/docs/engine-api.md" "$top/docs/windows.md" "$stage/"
  zip_file=$build/zumow-windows-$version.zip
  rm -f "$zip_file"
  (cd "$build/package" && zip -qr "$zip_file" "zumow-windows-$version")
  echo "$zip_file"
fi
