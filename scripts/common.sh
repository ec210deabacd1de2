# Shared by run.sh, test.sh and bench.sh: install what is missing, then build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the tests and the program need (Qt's print
# support comes with qt6-base-dev; poppler-utils turns printed labels into
# pictures for their test).
PACKAGES=(build-essential cmake pkg-config qt6-base-dev libsqlcipher-dev libssl-dev libsqlite3-dev sqlcipher
          libgl1-mesa-dev fonts-thai-tlwg xvfb xauth
          qt6-l10n-tools xdg-utils libicu-dev postgresql libpq-dev openssl poppler-utils)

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

# build DIR BUILD_TYPE: configure once, then build incrementally.
build() {
    local dir="$1" type="${2:-RelWithDebInfo}"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type"
    fi
    cmake --build "$dir" -j "$(nproc)"
}
