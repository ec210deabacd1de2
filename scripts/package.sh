#!/usr/bin/env bash
# Builds the Debian package in build-package/ (Debian's compiler flags, the
# installation prefix /usr) and prints the package's path on the last line:
#   scripts/package.sh            ->  build-package/velmora_1.5.0_amd64.deb
# PACKAGE_BUILD_DIR=... builds elsewhere.
source "$(dirname "$0")/common.sh"
install_missing dpkg-dev
DIR="${PACKAGE_BUILD_DIR:-$ROOT/build-package}"

if [ ! -f "$DIR/CMakeCache.txt" ]; then
    # As Debian's own builds do: the build type None leaves the flags to
    # dpkg-buildflags (hardening included); the package only needs the program
    # and its files built, not every test.
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S "$ROOT" -B "$DIR" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
              -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
fi
nice -n 10 cmake --build "$DIR" -j "${PACKAGE_JOBS:-2}" --target velmora velmora-mkdb velmora-copydb velmora-install-files
rm -f "$DIR"/velmora_*.deb
(cd "$DIR" && cpack --config CPackConfig.cmake -B "$DIR" >&2)
rm -rf "$DIR/_CPack_Packages"
ls "$DIR"/velmora_*_*.deb
