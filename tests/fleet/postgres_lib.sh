# A PostgreSQL server of the test's own: initdb into a temporary folder, listening only on
# a Unix socket there, run as an unprivileged user (the server refuses root: as root the
# test takes the system user "postgres", or makes a system user for it), stopped and
# removed at the end whatever happens. Sets PG_TARGET (a URI with a password) and
# PG_PLAIN (the same without one, for psql with PGPASSWORD). Exits 77 without a server.
# The server does not flush its commits (fsync off) unless PG_FSYNC=on.
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$PG_BIN" ] || [ ! -x "$PG_BIN/initdb" ]; then
    echo "SKIP: no PostgreSQL server installed (initdb not found)"
    exit 77
fi
PG_DIR="$WORK/pg"
PG_PASSWORD='fleet-s3cret'
mkdir -p "$PG_DIR"
as_server_user() { "$@"; }
if [ "$(id -u)" = 0 ]; then
    PG_USER=postgres
    if ! id "$PG_USER" >/dev/null 2>&1; then
        PG_USER=vantolix-pgtest
        id "$PG_USER" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$PG_USER" ||
            { echo "SKIP: no unprivileged user to run the server as"; exit 77; }
    fi
    chmod 755 "$WORK"
    chown "$PG_USER" "$PG_DIR"
    as_server_user() { runuser -u "$PG_USER" -- "$@"; }
fi
stop_server() {
    [ -f "$PG_DIR/data/postmaster.pid" ] && as_server_user "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1
    cleanup_work
}
trap stop_server EXIT
printf '%s\n' "$PG_PASSWORD" >"$PG_DIR/pwfile"
chown --reference="$PG_DIR" "$PG_DIR/pwfile"
as_server_user "$PG_BIN/initdb" -D "$PG_DIR/data" -U fleet --auth=scram-sha-256 --pwfile="$PG_DIR/pwfile" \
    --no-sync -E UTF8 --locale=C >"$PG_DIR/initdb.log" 2>&1 || { cat "$PG_DIR/initdb.log"; fail "initdb failed"; exit 1; }
mkdir -p "$PG_DIR/sock" && chown --reference="$PG_DIR" "$PG_DIR/sock"
as_server_user "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$PG_DIR/sock' -c fsync=${PG_FSYNC:-off} -c max_connections=40" start \
    >/dev/null || { cat "$PG_DIR/server.log"; fail "the server did not start"; exit 1; }
export PGPASSWORD="$PG_PASSWORD"
psql -X -q -h "$PG_DIR/sock" -U fleet -d postgres -c "CREATE DATABASE fleet" || { fail "no database"; exit 1; }
PG_PLAIN="postgresql://fleet@/fleet?host=$PG_DIR/sock"
PG_TARGET="postgresql://fleet:$PG_PASSWORD@/fleet?host=$PG_DIR/sock"
