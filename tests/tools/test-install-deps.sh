#!/usr/bin/env bash
# tools/install-deps.sh on this machine: every package it lists is installed
# (so a set-up that ran once finds nothing missing), a run with everything
# present starts no package tool, and a missing package is installed through
# sudo, or refused in one line where there is no sudo and no root.
#
# The runs that could install go through a PATH of stand-ins: apt-get and
# sudo only write down how they were called, id answers a user's id.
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
mkdir -p "$bin"
ln -s "$(command -v dpkg-query)" "$bin/dpkg-query"
printf '#!/bin/bash\necho "apt-get $*" >>%q\n' "$calls" >"$bin/apt-get"
printf '#!/bin/bash\necho "sudo $*" >>%q\n' "$calls" >"$bin/sudo"
printf '#!/bin/bash\necho 1000\n' >"$bin/id"
chmod +x "$bin"/*
user_run() { # PATH=... ; the rest: the script's arguments
  local path=$1
  shift
  env -i PATH="$path" /bin/bash "$script" "$@"
}
bogus=zemlark-no-such-package

# Everything present: no package tool, for a user or as root.
user_run "$bin" >"$scratch/out" 2>&1 || fail "a run with everything present failed: $(cat "$scratch/out")"
[[ ! -e $calls ]] || fail "a run with everything present called: $(cat "$calls")"

# Missing, with sudo: apt-get through sudo, nothing else.
user_run "$bin" "$bogus" >/dev/null 2>&1 || true
expected="sudo apt-get update -qq
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $bogus"
[[ $(cat "$calls" 2>/dev/null) == "$expected" ]] || fail "with sudo it called: $(cat "$calls" 2>/dev/null)"
rm -f "$calls"

# Missing, no sudo, not root: one line naming the package, exit 1, no call.
rm "$bin/sudo"
status=0
user_run "$bin" "$bogus" >"$scratch/out" 2>&1 || status=$?
[[ $status == 1 ]] || fail "without sudo the exit was $status, not 1"
[[ $(wc -l <"$scratch/out") == 1 && $(cat "$scratch/out") == *"$bogus"* ]] ||
  fail "without sudo it said: $(cat "$scratch/out")"
[[ ! -e $calls ]] || fail "without sudo it called: $(cat "$calls")"

((faults == 0)) || exit 1
echo "test-install-deps: every listed package is installed, and the script asks no package tool for nothing"
