#!/usr/bin/env bash
# Installs what is missing, builds, creates the database if there is none, starts the program.
source "$(dirname "$0")/common.sh"
install_missing
build "$ROOT/build"
# The build creates build/bin/DATA/Velmora.mdb only when no file is there.
exec "$ROOT/build/bin/velmora" "$@"
