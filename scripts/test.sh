#!/usr/bin/env bash
# Builds Nalo and runs every test: the GoogleTest suites (plain build), the same suites under
# AddressSanitizer/UndefinedBehaviorSanitizer, the link, exchange and app suites under
# ThreadSanitizer, and short bounded fuzz runs of the byte parsers. Exits non-zero when anything
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== build and test (plain)"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2

echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNALO_SANITIZE=address -DNALO_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "== build and test the link, the exchange and the app under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DNALO_SANITIZE=thread -DNALO_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j2 --target test_link test_exchange test_app
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j2 -L "^(link|exchange|app)$"

if [ -d fuzz ] && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "== short fuzz runs"
  bash scripts/fuzz.sh 20
fi
echo "== the Debian package: build, install, use as an administrator, remove"
bash scripts/package-test.sh
echo "== all tests passed"
