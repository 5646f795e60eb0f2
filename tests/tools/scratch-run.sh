# Sourced by the install tests: a scratch folder removed at the exit, and
# run, which runs a command with its output kept in the scratch folder and,
# when it fails, shows that output and counts a fault through the test's
# fail.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { # what it is; the command
  local what=$1
  shift
  "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "$what failed"; }
}
