# Sourced by test.sh, bench.sh and soak.sh: a private PostgreSQL 15 cluster in
# a folder of its own. The server refuses to run as root: under root it runs as
# the account `nobody`. It is reached two ways:
#
#  - through a Unix socket in that folder only: the superuser velmora, trusted
#    (the role velmora_pw must give its password, scram; the tests of a
#    refused login set it);
#  - over TLS on 127.0.0.1, as an office's copies reach their server: the login
#    role velmora_office with a password (made afresh at every start, kept in a
#    password file in the folder), owner of the database velmora_office, and
#    nothing else. The server's certificate names localhost and 127.0.0.1 and
#    is signed by a certificate authority made for this cluster; a second
#    authority, which signed nothing of this server, is there for the tests
#    of a certificate that must be refused.
#
# The port (the socket's and TCP's) is one that was free when the cluster
# first started, so that several clusters can run on one machine; a restart
# keeps it.
#
#   pg_cluster_start DIR   makes the cluster in DIR/data when there is none,
#                          starts it, and exports
#       VELMORA_TEST_PG           its socket address (database velmora_test,
#                                 superuser velmora)
#       VELMORA_TEST_PG_TLS       its TLS address (velmora_office; no sslmode,
#                                 the password file in passfile=)
#       VELMORA_TEST_PG_TLS_ROOT  the root certificate of the cluster's
#                                 authority, which sslmode=verify-full needs
#       VELMORA_TEST_PG_TLS_OTHER the root certificate of the other authority
#       PG_CLUSTER_PORT           the port
#   pg_cluster_stop DIR    stops it (fast shutdown)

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

# The cluster's certificate authority, the server's certificate it signed, and
# a second authority, in DIR/tls; made once. The authorities' keys are thrown
# away once they signed: nothing else can be signed with them.
pg_cluster_certificates() {
    local tls="$1/tls"
    [ -f "$tls/server.key" ] && [ -f "$tls/root.crt" ] && [ -f "$tls/other-root.crt" ] && return 0
    rm -rf "$tls"
    mkdir -m 755 "$tls"
    cat >"$tls/openssl.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
authorityKeyIdentifier = keyid
EOF
    (
        set -e
        cd "$tls"
        local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
        openssl req -x509 "${key[@]}" -keyout ca.key -out root.crt -days 3650 -config openssl.cnf \
            -extensions authority -subj "/CN=Velmora test authority $(basename "$1")"
        openssl req -x509 "${key[@]}" -keyout other-ca.key -out other-root.crt -days 3650 -config openssl.cnf \
            -extensions authority -subj "/CN=Another authority"
        openssl req -new "${key[@]}" -keyout server.key -out server.csr -config openssl.cnf -subj "/CN=localhost"
        openssl x509 -req -in server.csr -CA root.crt -CAkey ca.key -CAcreateserial -out server.crt -days 3650 \
            -extfile openssl.cnf -extensions server
        rm -f ca.key other-ca.key server.csr root.srl openssl.cnf
        chmod 644 root.crt other-root.crt server.crt
        chmod 600 server.key
        [ "$(id -u)" -ne 0 ] || chown nobody:nogroup server.key
    ) >"$1/openssl.log" 2>&1 || { cat "$1/openssl.log" >&2; return 1; }
}

# A port nothing listens on now, on 127.0.0.1.
pg_cluster_free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

pg_cluster_psql() {
    local dir="$1"
    shift
    psql -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$(cat "$dir/port")" -U velmora "$@"
}

pg_cluster_start() {
    local dir="$1" bin port tries=0
    bin="$(pg_cluster_bindir)"
    mkdir -p "$dir"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        rm -rf "$dir/data"
        pg_cluster_as "$dir" "$bin/initdb" -D "$dir/data" -U velmora -A trust -E UTF8 --locale=C.UTF-8 \
            --lc-messages=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
    fi
    # Over TCP only the office's role, only with TLS, only with its password.
    printf '%s\n' 'local all velmora_pw scram-sha-256' 'local all all trust' \
        'hostssl velmora_office velmora_office 127.0.0.1/32 scram-sha-256' >"$dir/data/pg_hba.conf"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir/data/pg_hba.conf"
    pg_cluster_certificates "$dir" || return 1
    pg_cluster_as "$dir" mkdir -p "$dir/sock"
    [ -s "$dir/port" ] || pg_cluster_free_port >"$dir/port" || return 1
    # Another cluster may take the port between the look and the start: then another one.
    until pg_cluster_as "$dir" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -c port=$(cat "$dir/port") -k $dir/sock -c max_connections=200 \
            -c ssl=on -c ssl_cert_file=$dir/tls/server.crt -c ssl_key_file=$dir/tls/server.key" start >/dev/null; do
        tries=$((tries + 1))
        if [ $tries -ge 10 ] || ! tail -n 20 "$dir/server.log" | grep -q 'could not bind'; then
            cat "$dir/server.log" >&2
            return 1
        fi
        pg_cluster_free_port >"$dir/port" || return 1
    done
    port="$(cat "$dir/port")"
    export PG_CLUSTER_PORT="$port"
    export VELMORA_TEST_PG="postgresql:///velmora_test?host=$dir/sock&port=$port&user=velmora"
    if ! pg_cluster_psql "$dir" -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = 'velmora_test'" | grep -q 1; then
        pg_cluster_psql "$dir" -d postgres -c "CREATE DATABASE velmora_test" >/dev/null
    fi

    # The office's role and database, as the README has an office make them.
    local password
    password="$(openssl rand -hex 24)"
    pg_cluster_psql "$dir" -d postgres >/dev/null <<EOF || return 1
SELECT 'CREATE ROLE velmora_office LOGIN' WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'velmora_office')
\gexec
ALTER ROLE velmora_office PASSWORD '$password';
EOF
    if ! pg_cluster_psql "$dir" -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = 'velmora_office'" | grep -q 1; then
        createdb -h "$dir/sock" -p "$port" -U velmora -O velmora_office velmora_office || return 1
    fi
    (umask 077 && echo "*:*:velmora_office:velmora_office:$password" >"$dir/tls/pgpass")
    export VELMORA_TEST_PG_TLS="postgresql://velmora_office@127.0.0.1:$port/velmora_office?passfile=$dir/tls/pgpass"
    export VELMORA_TEST_PG_TLS_ROOT="$dir/tls/root.crt"
    export VELMORA_TEST_PG_TLS_OTHER="$dir/tls/other-root.crt"
}

pg_cluster_stop() {
    local dir="$1"
    [ -f "$dir/data/postmaster.pid" ] || return 0
    pg_cluster_as "$dir" "$(pg_cluster_bindir)/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
}
