#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer + UBSan and runs every
# test, then rebuilds under ThreadSanitizer and runs the threaded tests again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest --output-on-failure -j "$jobs" --timeout 300)

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread
cmake --build build/tsan -j "$jobs"
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j "$jobs" --timeout 300 -L tsan)
