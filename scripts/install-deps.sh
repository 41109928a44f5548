#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need, from
# Debian's archive by name. Idempotent; silent when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev
  libzip-dev zip unzip
  googletest libgtest-dev
  xvfb xauth
  clang libclang-rt-14-dev clang-format
  lrzsz socat python3
  scdoc dpkg-dev file man-db lintian
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 wine wine64
  qemu-system-x86 busybox-static kmod
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
