#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; with no
# arguments also the Debian package's test (test-package.sh, as root).
# Arguments go to ctest (e.g. -R tst_startup).
source "$(dirname "$0")/common.sh"
install_missing "${TEST_PACKAGES[@]}"
build "$ROOT/build"
status=0
if [ $# -eq 0 ]; then
    "$ROOT/scripts/test-package.sh" || status=1
fi
# The test that holds the finder and the address check against the public
# npm address libraries needs tools/gen-data's pinned packages: fetched once
# when npm is at hand; without them that test says why it skips.
if command -v npm >/dev/null && [ ! -f "$ROOT/tools/gen-data/node_modules/thai-address-universal/package.json" ]; then
    (cd "$ROOT/tools/gen-data" && timeout 600 npm ci --ignore-scripts --no-audit --no-fund >/dev/null 2>&1) \
        || echo "test.sh: npm ci in tools/gen-data failed; tst_placeoracle will skip"
fi
export QT_QPA_PLATFORM=offscreen
# The tests of the server storage run on a private PostgreSQL cluster, stopped
# again however the run ends.
source "$ROOT/scripts/pgcluster.sh"
PG_DIR="$(mktemp -d /tmp/velmora-pg.XXXXXX)"
trap 'pg_cluster_stop "$PG_DIR"; rm -rf "$PG_DIR"' EXIT
pg_cluster_start "$PG_DIR"
cd "$ROOT/build"
ctest --output-on-failure -j "$(nproc)" "$@" || status=1
exit $status
