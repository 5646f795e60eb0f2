#!/usr/bin/env bash
# Installs what is missing, builds the program and the files it ships (not
# the tests and benchmarks: ./test.sh builds those), and starts the program
# on its default book.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
. tools/shipped-targets.sh
tools/build.sh build "${shipped_targets[@]}"
exec build/zemlark "$@"
