# Shared by run.sh, test.sh and bench.sh: install what is missing, then build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages building and running the program need (run.sh).
PACKAGES=(build-essential cmake pkg-config qt6-base-dev qt6-qpa-plugins libsqlcipher-dev libssl-dev
          libgl1-mesa-dev fonts-thai-tlwg qt6-l10n-tools xdg-utils libicu-dev libpq-dev)

# What the tests and benchmarks add (test.sh, bench.sh, soak.sh): a
# PostgreSQL server for the server storage's tests, a display without a
# screen, the command-line clients some tests drive, openssl for the test
# server's certificates.
# poppler-utils turns printed labels into pictures for their test (Qt's
# print support comes with qt6-base-dev).
TEST_PACKAGES=(postgresql xvfb xauth sqlcipher libsqlite3-dev openssl poppler-utils)

# What building and checking the Debian package needs (package.sh, test-package.sh):
# the packaging tools and checkers, the program's own run-time dependencies,
# and a desktop under Xvfb to start the installed program from its menu entry.
PACKAGE_TOOLS=(dpkg-dev lintian desktop-file-utils appstream xdg-utils qt6-qpa-plugins
               dex openbox wmctrl xdotool x11-utils xvfb)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# build DIR [TARGET...]: configure once, then build incrementally: the named
# targets only, or everything (the tests, benchmarks and tools too).
build() {
    local dir="$1"
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
