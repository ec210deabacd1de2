#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers into build-fuzz, then
# runs each for SECONDS (default 900). Corpora live in build-fuzz/corpus/;
# crashing inputs land in build-fuzz/crashes/ (copy the small ones into
# tests/data/fuzz/<target>/ as regression cases).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: database, criteria
source "$(dirname "$0")/common.sh"
SECONDS_EACH="${1:-900}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(database criteria)
install_missing clang libclang-rt-14-dev libssl-dev

DIR="$ROOT/build-fuzz"
if [ ! -f "$DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
fi
nice -n 19 cmake --build "$DIR" -j 2 --target "${TARGETS[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=64:malloc_context_size=10}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in "${TARGETS[@]}"; do
    corpus="$DIR/corpus/$t"
    crashes="$DIR/crashes/$t"
    mkdir -p "$corpus" "$crashes"
    # Earlier findings are part of the corpus from the start.
    if [ -d "$ROOT/tests/data/fuzz/$t" ]; then
        find "$ROOT/tests/data/fuzz/$t" -type f -exec cp -n {} "$corpus/" \;
    fi
    echo "== fuzz_$t for ${SECONDS_EACH}s"
    result=0
    nice -n 19 "$DIR/bin/fuzz_$t" "$corpus" -max_total_time="$SECONDS_EACH" -timeout=60 -rss_limit_mb=4096 \
        -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 || result=$?
    [ "$result" -eq 0 ] || status=$result
    echo "== fuzz_$t: exit $result, $(find "$crashes" -type f | wc -l) input(s) kept in $crashes (crash-, leak-, timeout-, slow-unit-)"
done
exit $status
