#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for a bounded
# time over its seed corpus: tools/fuzz.sh [seconds per target] (default 60).
# New inputs go to build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
tools/install-deps.sh
tools/install-fuzz-deps.sh

if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_FUZZ=ON
fi
targets=(fuzz_csv fuzz_elements fuzz_book_file fuzz_record_bodies fuzz_tree_file
  fuzz_ofx_statement fuzz_institution_csv fuzz_emoney_history fuzz_book_text)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" make_fuzz_corpus

# The seeds are kept in the tree; write any that are missing.
seeds=tests/fuzz/corpus
if [[ ! -d "$seeds/fuzz_book_file" ]]; then
  build-fuzz/tests/fuzz/make_fuzz_corpus "$seeds"
fi

mkdir -p build-fuzz/crashes
status=0
for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  mkdir -p "$work" "$seeds/$target"
  echo "== $target (${seconds}s)"
  if ! build-fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="build-fuzz/crashes/$target-" \
      "$work" "$seeds/$target"; then
    echo "!! $target found a fault; the input is in build-fuzz/crashes/"
    status=1
  fi
done
exit "$status"
