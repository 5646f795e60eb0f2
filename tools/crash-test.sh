#!/usr/bin/env bash
# The crash test at length: a child saving a book is killed at random moments,
# and every open after a kill must recover the last completed save.
# tools/crash-test.sh [kills] [seconds] [seed]   (default 2000 kills, 600 s)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
export QT_QPA_PLATFORM=offscreen
export ZL_CRASH_ROUNDS="${1:-2000}"
export ZL_CRASH_SECONDS="${2:-600}"
export ZL_CRASH_SEED="${3:-$RANDOM}"
echo "crash test: up to $ZL_CRASH_ROUNDS kills in $ZL_CRASH_SECONDS s, seed $ZL_CRASH_SEED"
exec build/tests/store/file/tests_store_file --gtest_filter='CrashRecoveryTest.*'
