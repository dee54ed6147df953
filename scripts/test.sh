#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer + UBSan and runs every
# test, then rebuilds under ThreadSanitizer and runs the threaded tests again
# (the whole-daemon runs once, under ASan, to keep CI short).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# Many tests wait on brokers, servers and timers rather than compute, so run
# more of them at once than there are cores.
test_jobs=$(( jobs * 2 < 4 ? 4 : jobs * 2 ))

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined -DAIRLIFT_DEV_KEYS=ON
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest --output-on-failure -j "$test_jobs" --timeout 600)

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread -DAIRLIFT_DEV_KEYS=ON
cmake --build build/tsan -j "$jobs"
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j "$test_jobs" --timeout 600 -L tsan -LE e2e)
