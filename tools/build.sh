#!/usr/bin/env bash
# Configures (Release) and builds into build/, or into the folder given; with
# targets, only those (and what they need). JOBS=N limits the jobs.
#
#   tools/build.sh [BUILD_DIR [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
targets=("${@:2}")
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" ${targets[@]+--target "${targets[@]}"}
