#!/usr/bin/env bash
# One command for the benchmark table: see bench/run.sh and bench/RESULTS.md.
exec "$(cd "$(dirname "$0")/.." && pwd)/bench/run.sh" "$@"
