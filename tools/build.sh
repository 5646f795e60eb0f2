#!/usr/bin/env bash
# Configures (Release) and builds into build/; JOBS=N limits the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j"${JOBS:-$(nproc)}"
