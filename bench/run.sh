#!/usr/bin/env bash
# Builds the engine and norvisim in release mode (build-release) and runs the
# benchmark table. Extra arguments go to bench.py (--reps, --line-reps, --cases).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$top/build-release}
for tool in socat sx rx cc python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUMO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zumow norvisim Zumow32d >/dev/null
exec python3 "$top/bench/bench.py" --bin "$build/bin" "$@"
