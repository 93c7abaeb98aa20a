#!/bin/sh
# A private MariaDB server for the tests of one build, so that the MySQL catalogue and the
# catalogue mirroring are tested against a real server.
#
#   scripts/test-mariadb.sh start <directory> <plugin directory>
#   scripts/test-mariadb.sh restart <directory>
#   scripts/test-mariadb.sh stop <directory>
#
# start makes a new data directory under <directory>, runs mariadbd on a Unix socket and a free
# loopback port with the build's function library as its plugin_dir, installs between_times and
# compare_times, creates the database "orve" and the user nobody (no password, SELECT on orve.*),
# and writes <directory>/server.env (MYSQL_UNIX_PORT=..., MYSQL_TCP_PORT=...) for the tests.
# restart stops the running server and starts it again on the same data directory, socket and
# port (for a test of the clients' reconnection, which runs alone). stop ends the server by its
# pid and removes the directory. The account that runs the script (root in CI) is the server's
# administrator through the socket.
set -eu
# mariadbd and mariadb-install-db may lie outside an ordinary account's PATH.
PATH=$PATH:/usr/sbin:/usr/local/sbin

command=$1
dir=$2

log() { echo "test-mariadb: $*" >&2; }

stop_server() {
    pidfile="$dir/mariadbd.pid"
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if kill "$pid" 2>/dev/null; then
        # A clean shutdown takes a second or two; a server that hangs is killed after 30 s.
        i=0
        while kill -0 "$pid" 2>/dev/null; do
            i=$((i + 1))
            if [ "$i" -gt 600 ]; then
                kill -9 "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.05
        done
    fi
    rm -f "$pidfile"
}

# Runs mariadbd on the data directory, the socket $socket and the port $1 with the plugins of
# $plugins, and waits until it answers: 0, or 1 when it ended first or did not answer in 30 s.
launch() {
    mariadbd --no-defaults --user="$user" --datadir="$dir/data" --socket="$socket" \
        --bind-address=127.0.0.1 --port="$1" --plugin-dir="$plugins" \
        --pid-file="$dir/mariadbd.pid" --skip-name-resolve --skip-log-bin \
        --innodb-log-file-size=8M --innodb-buffer-pool-size=32M \
        --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-fast-shutdown=2 \
        --innodb-buffer-pool-dump-at-shutdown=0 --innodb-buffer-pool-load-at-startup=0 \
        --log-error="$dir/error.log" >/dev/null 2>&1 &
    pid=$!
    echo "$pid" >"$dir/mariadbd.pid"
    i=0
    while kill -0 "$pid" 2>/dev/null; do
        if mariadb-admin --no-defaults --socket="$socket" --user="$user" ping >/dev/null 2>&1; then
            return 0
        fi
        i=$((i + 1))
        if [ "$i" -gt 1200 ]; then
            break
        fi
        sleep 0.025
    done
    return 1
}

user=$(id -un)

case "$command" in
restart)
    dir=$(cd "$dir" && pwd)
    socket=$(sed -n 's/^MYSQL_UNIX_PORT=//p' "$dir/server.env")
    port=$(sed -n 's/^MYSQL_TCP_PORT=//p' "$dir/server.env")
    plugins=$(cat "$dir/plugin-dir")
    stop_server
    if ! launch "$port"; then
        cat "$dir/error.log" >&2 || true
        stop_server
        log "mariadbd did not start again"
        exit 1
    fi
    exit 0
    ;;
stop)
    stop_server
    if [ -f "$dir/socket-dir" ]; then
        rm -rf "$(cat "$dir/socket-dir")"
    fi
    rm -rf "$dir"
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start <directory> <plugin directory> | restart <directory> | stop <directory>" >&2
    exit 2
    ;;
esac

plugins=$(cd "$3" && pwd)
stop_server
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
echo "$plugins" >"$dir/plugin-dir"
now() { date +%s.%N; }
t0=$(now)

# A Unix socket path holds at most 107 bytes: a deep build directory gets a short one.
socket="$dir/s.sock"
if [ ${#socket} -gt 100 ]; then
    sockdir=$(mktemp -d /tmp/pallasite-mariadb.XXXXXX)
    echo "$sockdir" >"$dir/socket-dir"
    socket="$sockdir/s.sock"
fi

if ! mariadb-install-db --no-defaults --user="$user" --skip-test-db --skip-name-resolve \
    --auth-root-authentication-method=socket --innodb-log-file-size=8M \
    --datadir="$dir/data" >"$dir/install.log" 2>&1; then
    cat "$dir/install.log" >&2
    log "mariadb-install-db failed"
    exit 1
fi
t1=$(now)

# Whatever fails from here on leaves no server behind.
trap 'stop_server' EXIT

# A free port: a random one, tried again when another process holds it.
started=""
for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000))
    if launch "$port"; then
        started=yes
        break
    fi
    stop_server
    if ! grep -q "Address already in use" "$dir/error.log" 2>/dev/null; then
        break
    fi
done
if [ -z "$started" ]; then
    cat "$dir/error.log" >&2 || true
    stop_server
    log "mariadbd did not start"
    exit 1
fi
t2=$(now)

library=orve_functions.so
mariadb --no-defaults --socket="$socket" --user="$user" <<SQL
CREATE FUNCTION between_times RETURNS INTEGER SONAME '$library';
CREATE FUNCTION compare_times RETURNS INTEGER SONAME '$library';
CREATE DATABASE orve CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE USER nobody@'%', nobody@localhost;
GRANT SELECT ON orve.* TO nobody@'%', nobody@localhost;
SQL

trap - EXIT
printf 'MYSQL_UNIX_PORT=%s\nMYSQL_TCP_PORT=%s\n' "$socket" "$port" >"$dir/server.env"
t3=$(now)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v port="$port" 'BEGIN {
    printf "test-mariadb: data directory %.2f s, start %.2f s, set-up %.2f s (port %s)\n",
        b - a, c - b, d - c, port > "/dev/stderr" }'
