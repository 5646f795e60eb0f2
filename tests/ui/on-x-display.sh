#!/usr/bin/env bash
# Runs a command on an X display: the one at hand, else a private Xvfb
# started for it and ended after; exits 77 (skipped) when there is neither.
# With --window-manager first, the private display has openbox on it too, as
# a user's desktop has a window manager (placing windows, moving the focus);
# skipped when openbox is not installed.
# The private server chooses a display number no other server holds
# (-displayfd), so tests side by side never share one, and it does not reset
# when its last client leaves (-noreset), as a desktop's server always has
# clients: a program that connects while a server resets is turned away.
# Its start and the window manager's may take long on a busy machine: each
# is waited for up to a minute.
set -euo pipefail
manager=0
if [[ ${1:-} == --window-manager ]]; then
  manager=1
  shift
fi
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi
command -v Xvfb > /dev/null || exit 77
if ((manager)); then command -v openbox > /dev/null || exit 77; fi
number=$(mktemp)
ready=$(mktemp -u)
Xvfb -displayfd 3 -noreset -screen 0 1366x768x24 -nolisten tcp 3> "$number" 2> /dev/null &
server=$!
wm=
trap 'if [[ -n $wm ]]; then kill "$wm" 2> /dev/null; fi; kill "$server" 2> /dev/null; rm -f "$number" "$ready"' EXIT
for _ in $(seq 1200); do
  [[ -s "$number" ]] && break
  sleep 0.05
done
[[ -s "$number" ]] || exit 77
export DISPLAY=":$(head -n 1 "$number")"
if ((manager)); then
  # openbox runs its start-up command once it manages the screen.
  openbox --startup "touch $ready" > /dev/null 2>&1 &
  wm=$!
  for _ in $(seq 1200); do
    [[ -e "$ready" ]] && break
    sleep 0.05
  done
  [[ -e "$ready" ]] || exit 77
fi
"$@"
