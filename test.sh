#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, checks that every
# package the build found is installed by tools/install-deps.sh, and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/check-format.sh
tools/check-layers.sh
tools/build.sh
tools/check-deps.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
