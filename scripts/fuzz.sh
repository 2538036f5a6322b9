#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded number of seconds, first over
# its kept regression inputs (fuzz/regressions/<target>/), then exploring from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DNALO_BUILD_FUZZ=ON \
  -DNALO_BUILD_TESTS=OFF -DNALO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2
for bin in build-fuzz/bin/fuzz_*; do
  name=$(basename "$bin")
  reg="fuzz/regressions/$name"
  seeds="fuzz/seeds/$name"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  if [ -d "$reg" ] && ls "$reg"/* >/dev/null 2>&1; then
    "$bin" "$reg"/* >/dev/null 2>&1 || { echo "fuzz regression failed: $name"; "$bin" "$reg"/*; exit 1; }
  fi
  dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "-- $name (${secs}s)"
  "$bin" -max_total_time="$secs" -max_len=4096 -artifact_prefix="build-fuzz/$name-" "${dirs[@]}" \
    >"build-fuzz/$name.log" 2>&1 || { tail -40 "build-fuzz/$name.log"; exit 1; }
done
