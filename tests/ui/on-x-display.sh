#!/usr/bin/env bash
# Runs a command on an X display: the one at hand, else a private Xvfb
# started for it and ended after; exits 77 (skipped) when there is neither.
set -euo pipefail
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi
command -v Xvfb > /dev/null || exit 77
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3> "$number" 2> /dev/null &
server=$!
trap 'kill "$server" 2> /dev/null; rm -f "$number"' EXIT
for _ in $(seq 100); do
  [[ -s "$number" ]] && break
  sleep 0.05
done
[[ -s "$number" ]] || exit 77
DISPLAY=":$(head -n 1 "$number")" "$@"
