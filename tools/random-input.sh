#!/usr/bin/env bash
# The program taken to every page, dialog and job, then fed random user events
# at length: tools/random-input.sh SEED MINUTES (defaults: a random seed, 10
# minutes of random events after the tour). A failure prints the seed, the last
# 200 events and the command that replays them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
export QT_QPA_PLATFORM=offscreen
seed="${1:-$RANDOM}"
minutes="${2:-10}"
echo "random input: seed $seed for $minutes minutes"
exec build/zemlark-random-input --seed "$seed" --seconds "$((minutes * 60))"
