#!/usr/bin/env bash
# Installs clang and its libFuzzer runtime from Debian, when missing.
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" clang libclang-rt-dev
