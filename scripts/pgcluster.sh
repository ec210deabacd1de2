# Sourced by test.sh, bench.sh and soak.sh: a private PostgreSQL 15 cluster in
# a folder of its own, reached through a Unix socket in that folder only (no
# TCP port). The server refuses to run as root: under root it runs as the
# account `nobody`.
#
#   pg_cluster_start DIR   makes the cluster in DIR/data when there is none,
#                          starts it, and exports VELMORA_TEST_PG (its address,
#                          database velmora_test, superuser velmora)
#   pg_cluster_stop DIR    stops it (fast shutdown)
#
# The role velmora_pw must give its password over the socket (scram); the
# tests of a refused login set it. Everyone else is trusted.

pg_cluster_bindir() {
    if [ -x /usr/lib/postgresql/15/bin/pg_ctl ]; then
        echo /usr/lib/postgresql/15/bin
    else
        pg_config --bindir
    fi
}

# Runs a command as the cluster's account, in DIR.
pg_cluster_as() {
    local dir="$1"
    shift
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$dir" && setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@")
    else
        (cd "$dir" && "$@")
    fi
}

pg_cluster_start() {
    local dir="$1" bin
    bin="$(pg_cluster_bindir)"
    mkdir -p "$dir"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        rm -rf "$dir/data"
        pg_cluster_as "$dir" "$bin/initdb" -D "$dir/data" -U velmora -A trust -E UTF8 --locale=C.UTF-8 \
            --lc-messages=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
        printf 'local all velmora_pw scram-sha-256\nlocal all all trust\n' >"$dir/data/pg_hba.conf"
        [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir/data/pg_hba.conf"
    fi
    pg_cluster_as "$dir" mkdir -p "$dir/sock"
    pg_cluster_as "$dir" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses= -k $dir/sock -c max_connections=200" start >/dev/null ||
        { cat "$dir/server.log" >&2; return 1; }
    export VELMORA_TEST_PG="postgresql:///velmora_test?host=$dir/sock&user=velmora"
    if ! psql -X -q -h "$dir/sock" -U velmora -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = 'velmora_test'" | grep -q 1; then
        psql -X -q -h "$dir/sock" -U velmora -d postgres -c "CREATE DATABASE velmora_test" >/dev/null
    fi
}

pg_cluster_stop() {
    local dir="$1"
    [ -f "$dir/data/postmaster.pid" ] || return 0
    pg_cluster_as "$dir" "$(pg_cluster_bindir)/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
}
