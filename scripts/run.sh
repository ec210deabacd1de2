#!/usr/bin/env bash
# Installs what is missing, builds the program, creates the database if there is none, starts the program.
source "$(dirname "$0")/common.sh"
install_missing
# Only what the program needs: itself, and its database and help files
# (build/bin/DATA/Velmora.mdb is made only when no file is there).
build "$ROOT/build" velmora velmora-data
exec "$ROOT/build/bin/velmora" "$@"
