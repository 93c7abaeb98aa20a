#!/bin/sh
# Installs the Debian packages that the build, the tests and the fuzz targets (clang with
# libFuzzer) need, when any is missing.
# Runs as root on a fresh Debian 12 machine; does nothing when everything is there.
set -e
PACKAGES="cmake ninja-build g++ make pkg-config googletest libgtest-dev libgmock-dev \
libbenchmark-dev libsqlite3-dev sqlite3 clang libclang-rt-dev \
mariadb-server libmariadb-dev \
libmotif-dev xvfb xdotool imagemagick"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends $missing
fi
