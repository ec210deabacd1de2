#!/usr/bin/env bash
# The long runs of the storage reliability tests (test.sh runs short versions):
#   four copies editing one file for SECONDS (default 600) with random kills,
#   the same on a private PostgreSQL cluster,
#   1,000 kills of a copy that is saving, 200 kills of a repair.
#   scripts/soak.sh [SECONDS]        BUILD_DIR=... to use another build folder
source "$(dirname "$0")/common.sh"
SOAK_SECONDS="${1:-600}"
DIR="${BUILD_DIR:-$ROOT/build}"
install_missing "${TEST_PACKAGES[@]}"
if [ ! -f "$DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$DIR" -j "$(nproc)" --target tst_soak tst_crashwrites tst_repaircrash
export QT_QPA_PLATFORM=offscreen
# QtTest stops a test function after five minutes unless told otherwise.
export QTEST_FUNCTION_TIMEOUT=$(( (SOAK_SECONDS + 1800) * 1000 ))
cd "$DIR/tests"
status=0
echo "== four copies on one file for ${SOAK_SECONDS}s, one killed every few seconds"
VELMORA_SOAK_SECONDS="$SOAK_SECONDS" ./tst_soak || status=1
echo "== the same four copies on a PostgreSQL server for ${SOAK_SECONDS}s"
source "$ROOT/scripts/pgcluster.sh"
PG_DIR="$(mktemp -d /tmp/velmora-pg.XXXXXX)"
trap 'pg_cluster_stop "$PG_DIR"; rm -rf "$PG_DIR"' EXIT
pg_cluster_start "$PG_DIR"
VELMORA_TEST_STORAGE=server VELMORA_SOAK_SECONDS="$SOAK_SECONDS" ./tst_soak || status=1
echo "== 1000 kills of a copy that is saving"
VELMORA_CRASH_KILLS=1000 ./tst_crashwrites || status=1
echo "== 200 kills of a repair"
VELMORA_REPAIR_KILLS=200 ./tst_repaircrash || status=1
exit $status
