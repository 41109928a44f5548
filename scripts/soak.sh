#!/usr/bin/env bash
# Fault-injection soak (not part of ctest): builds zumow and norvisim and runs
# tests/soak/soak.py. Extra arguments go to it (--transfers, --corrupt, ...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DZUMO_WERROR=ON >/dev/null
cmake --build "$build" --target zumow norvisim Zumow32d >/dev/null
exec python3 "$top/tests/soak/soak.py" --bin "$build/bin" "$@"
