#!/usr/bin/env bash
# Builds and runs the benchmarks on one core, printing medians of five repetitions.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel --target korvex_bench korvex_field_bench
for b in korvex_bench korvex_field_bench; do
  QT_QPA_PLATFORM=offscreen taskset -c 1 "build/bin/$b" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@"
done
