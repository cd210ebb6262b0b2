#!/usr/bin/env bash
# The benchmark command: builds the program and the benchmarks in Release in
# build-bench/, then runs every scenario and prints one table of times,
# ratios and peak resident sizes with the targets. Arguments go to
# dalvecor_bench (--quick: a tenth of the sizes).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDALVECOR_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target dalvecor_bench >/dev/null
exec build-bench/bench/dalvecor_bench "$@"
