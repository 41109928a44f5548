#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz, clang) and runs each for
# FUZZ_SECONDS (default 60). Crashing inputs land in fuzz/crashes/<target>/;
# copy them to tests/fuzz_regressions/<target>/ to keep them in the suite.
# Arguments: target names to run (default: options fld receive).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(options fld receive)
cmake -S "$top" -B "$build" -G Ninja -DZUMO_FUZZ=ON -DZUMO_BUILD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null
status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  crashes=$top/fuzz/crashes/$t
  mkdir -p "$corpus" "$crashes"
  seeds=()
  [[ -d $top/fuzz/seeds/$t ]] && seeds+=("$top/fuzz/seeds/$t")
  [[ -d $top/tests/fuzz_regressions/$t ]] && seeds+=("$top/tests/fuzz_regressions/$t")
  echo "fuzz: $t for ${seconds}s"
  if ! "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" "${seeds[@]}" \
      > "$build/fuzz_$t.log" 2>&1; then
    echo "fuzz: $t FAILED, see $build/fuzz_$t.log and $crashes" >&2
    status=1
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$build/fuzz_$t.log" || true
done
exit $status
