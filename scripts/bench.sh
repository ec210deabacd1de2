#!/usr/bin/env bash
# Builds in Release (build-release) and runs every benchmark of bench/: each
# prints one line per figure with the program's time, the reference's time
# measured in the same run, their ratio and the peak memory; medians of
# BENCH_RUNS runs (default 5).
#
# usage: scripts/bench.sh [folder]
#   folder  where the large database is kept (default /tmp/velmora-bench):
#           big.mdb, 1,000,000 rows in each postal-code table, made by
#           velmora-genbig when missing and reused afterwards; pg/, a private
#           PostgreSQL cluster holding the same rows (velmora-copydb, once),
#           started for bench_server and stopped again.
source "$(dirname "$0")/common.sh"
install_missing "${TEST_PACKAGES[@]}"
FOLDER="${1:-/tmp/velmora-bench}"
BUILD="$ROOT/build-release"
JOBS="${BENCH_JOBS:-2}"

# Configured every time: a build folder made before a benchmark was added would
# not know its target.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what the benchmarks run: the program, the tools and bench/.
cmake --build "$BUILD" -j "$JOBS" --target velmora velmora-data velmora-genbig \
    bench_engine bench_zipcode bench_startup startup_reference bench_places \
    velmora-copydb bench_server bench_checklist

mkdir -p "$FOLDER"
BIG="$FOLDER/big.mdb"
"$BUILD/bin/velmora-genbig" "$ROOT/data" "$BIG"
SHIPPED="$FOLDER/shipped.mdb"
rm -f "$SHIPPED" "$SHIPPED.lck"
cp "$BUILD/bin/DATA/Velmora.mdb" "$SHIPPED"

# bench_places and bench_checklist time the npm peer in tools/gen-data: its
# pinned packages are fetched once when npm is at hand (else they say they skip).
if command -v npm >/dev/null && [ ! -f "$ROOT/tools/gen-data/node_modules/thai-address-universal/package.json" ]; then
    (cd "$ROOT/tools/gen-data" && timeout 600 npm ci --ignore-scripts --no-audit --no-fund >/dev/null 2>&1) \
        || echo "bench.sh: npm ci in tools/gen-data failed; the peers' figures will skip"
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
echo "== load: $(uptime)"
echo "== bench_startup"
"$BUILD/bin/bench_startup" "$SHIPPED" "$BIG"
echo "== bench_zipcode"
"$BUILD/bin/bench_zipcode" "$BIG" 2> >(grep -v -e '^QStandardPaths' -e 'propagateSizeHints' >&2)
echo "== bench_engine"
"$BUILD/bin/bench_engine" "$BIG"
echo "== bench_places"
"$BUILD/bin/bench_places" "$BIG" "$SHIPPED"
echo "== bench_checklist"
"$BUILD/bin/bench_checklist" "$BUILD/bin/velmora" "$SHIPPED" "$FOLDER"
echo "== bench_server"
source "$ROOT/scripts/pgcluster.sh"
PG_DIR="$FOLDER/pg"
trap 'pg_cluster_stop "$PG_DIR"' EXIT
pg_cluster_start "$PG_DIR"
BENCH_PG="postgresql:///velmora_bench?host=$PG_DIR/sock&port=$PG_CLUSTER_PORT&user=velmora"
if ! pg_cluster_psql "$PG_DIR" -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = 'velmora_bench'" | grep -q 1; then
    pg_cluster_psql "$PG_DIR" -d postgres -c "CREATE DATABASE velmora_bench" >/dev/null
    "$BUILD/bin/velmora-copydb" "$BIG" "$BENCH_PG" ||
        { pg_cluster_psql "$PG_DIR" -d postgres -c "DROP DATABASE velmora_bench"; exit 1; }
    pg_cluster_psql "$PG_DIR" -d velmora_bench -c "VACUUM ANALYZE" >/dev/null
fi
"$BUILD/bin/bench_server" "$BENCH_PG"
