#!/usr/bin/env bash
# Builds in Release and runs every benchmark of bench/. An optional first
# argument names the folder for the benchmark database (built once, 1,000,000
# rows, reused on later runs); the default is the system temp folder.
source "$(dirname "$0")/common.sh"
install_missing
build "$ROOT/build-release" Release
for program in "$ROOT"/build-release/bin/bench_*; do
    echo "== $(basename "$program")"
    "$program" "$@"
done
