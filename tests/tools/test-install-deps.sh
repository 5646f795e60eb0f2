#!/usr/bin/env bash
# tools/install-deps.sh on this machine: every package it lists is installed
# (so a set-up that ran once finds nothing missing), dpkg is asked once for
# the whole list, a run with everything present starts no package tool, and a
# missing package is installed through sudo, or refused in one line where
# there is no sudo and no root, or where sudo would need a password and has
# no terminal to ask on.
#
# The runs that could install go through a PATH of stand-ins: apt-get and
# sudo only write down how they were called, dpkg-query writes down that it
# was asked and asks the real one, id answers a user's id and groups (the
# group sudo among them unless a case takes it out).
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/install-deps.sh"
faults=0
fail() {
  echo "test-install-deps: $*" >&2
  faults=$((faults + 1))
}

missing=$("$script" --missing)
[[ -z $missing ]] || fail "listed but not installed: $(echo $missing)"
[[ -n $("$script" --list) ]] || fail "the list is empty"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
calls=$scratch/calls
queries=$scratch/queries
sudo_asks=$scratch/sudo-asks-for-a-password
mkdir -p "$bin"
printf '#!/bin/bash\necho dpkg-query >>%q\nexec %q "$@"\n' "$queries" "$(command -v dpkg-query)" \
  >"$bin/dpkg-query"
printf '#!/bin/bash\necho "apt-get $*" >>%q\n' "$calls" >"$bin/apt-get"
printf '#!/bin/bash\necho "sudo $*" >>%q\n[[ $1 == -n && -e %q ]] && exit 1\nexit 0\n' \
  "$calls" "$sudo_asks" >"$bin/sudo"
groups=$scratch/groups
echo "user sudo" >"$groups"
printf '#!/bin/bash\nif [[ $1 == -nG ]]; then echo "$(<%q)"; else echo 1000; fi\n' "$groups" >"$bin/id"
chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/sudo" "$bin/id"

# The script as a user with no terminal (a session of its own), or on one.
user_run() { # the script's arguments
  setsid -w env -i PATH="$bin" /bin/bash "$script" "$@"
}
user_run_on_terminal() { # the script's arguments
  script -qec "env -i PATH=$(printf '%q' "$bin") /bin/bash $(printf '%q ' "$script" "$@")" /dev/null
}
calls_made() { cat "$calls" 2>/dev/null || true; }
bogus=zemlark-no-such-package
through_sudo="sudo apt-get update -qq
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $bogus"

# Everything present: one question to dpkg and no package tool.
user_run >"$scratch/out" 2>&1 || fail "a run with everything present failed: $(cat "$scratch/out")"
[[ -z $(calls_made) ]] || fail "a run with everything present called: $(calls_made)"
[[ $(cat "$queries") == dpkg-query ]] || fail "dpkg-query ran $(wc -l <"$queries") times, not once"

# An installed and an unknown name in one question: only the unknown is missing.
[[ $(user_run --missing bash "$bogus") == "$bogus" ]] ||
  fail "of bash and $bogus it named as missing: $(user_run --missing bash "$bogus")"

# Missing, with sudo that asks for no password: apt-get through sudo.
user_run "$bogus" >/dev/null 2>&1 || true
[[ $(calls_made) == "sudo -n true
$through_sudo" ]] || fail "with sudo it called: $(calls_made)"
rm -f "$calls"

# Missing, sudo asks for a password, on a terminal: sudo may ask there.
touch "$sudo_asks"
if script -qec true /dev/null >/dev/null 2>&1; then
  user_run_on_terminal "$bogus" >/dev/null 2>&1 || true
  [[ $(calls_made) == "sudo -n true
$through_sudo" ]] || fail "with sudo asking, on a terminal, it called: $(calls_made)"
  rm -f "$calls"
else
  echo "test-install-deps: no terminal can be opened here; the run on one is not tried"
fi

# Refused: one line naming the package, how to install it as root and the
# other way on, exit 1, no apt-get. The way through sudo is offered only to
# a user who may use it.
expect_refusal() { # what the case is; the calls expected; the other way on; the runner
  local status=0
  "${4:-user_run}" "$bogus" >"$scratch/out" 2>&1 || status=$?
  tr -d '\r' <"$scratch/out" >"$scratch/said"
  [[ $status == 1 ]] || fail "$1: the exit was $status, not 1"
  [[ $(wc -l <"$scratch/said") == 1 &&
    $(cat "$scratch/said") == *"install them as root (apt-get install --no-install-recommends $bogus) $3, then run again" ]] ||
    fail "$1: it said: $(cat "$scratch/said")"
  [[ $(calls_made) == "$2" ]] || fail "$1: it called: $(calls_made)"
  rm -f "$calls"
}
expect_refusal "sudo asking for a password with no terminal" "sudo -n true" \
  "or, if you may use sudo, run this from a terminal, where sudo can ask for the password"
# On a terminal, sudo would ask a user outside the group sudo for a password
# only to refuse them.
if script -qec true /dev/null >/dev/null 2>&1; then
  echo user >"$groups"
  expect_refusal "sudo asking a user outside the group sudo, on a terminal" "sudo -n true" \
    "or through sudo, if you may use it" user_run_on_terminal
fi
rm "$bin/sudo"
expect_refusal "without sudo" "" "or install sudo"

((faults == 0)) || exit 1
echo "test-install-deps: every listed package is installed, dpkg is asked once, and the script asks no package tool for nothing"
