#!/usr/bin/env bash
# The Debian package as a user meets it. Builds it (package.sh), then:
#   1. lintian finds no error; desktop-file-validate and appstreamcli validate pass;
#   2. apt can install it here: every dependency resolves (a simulated
#      `apt-get install ./velmora_*.deb`);
#   3. installs it into a scratch root with dpkg --root and checks every file
#      in place; velmora --version and --help answer; velmora-mkdb makes a
#      database from the installed sources and velmora-copydb copies it;
#   4. starts it from its menu entry (dex) under Xvfb and openbox as the account
#      nobody with an empty home: the shipped database is copied into that
#      home's data folder and opens, closing the window remembers the copy,
#      and nothing is written under the installation; a second account gets a
#      copy of its own;
#   5. removes it: no file of the package is left, the users' data stays.
#
#   scripts/test-package.sh [--system]
#     --system   installs on this machine (apt-get install ./deb, apt-get remove)
#                instead of the scratch root
#   SHOT=file.png  keeps a screenshot of the program started in step 4
# Needs root (dpkg, a second account); without it, says so and does nothing.
source "$(dirname "$0")/common.sh"
MODE="${1:-scratch}"
if [ "$(id -u)" -ne 0 ]; then
    echo "test-package: skipped, it needs root (dpkg, a second account)"
    exit 0
fi
install_missing "${PACKAGE_TOOLS[@]}"

passed=0
failed=0
check() { # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok: $what"
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
pids=()
WORK="$(mktemp -d /tmp/velmora-package.XXXXXX)"
chmod 755 "$WORK"
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ "$MODE" = --system ] && dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q 'ok installed'; then
        apt-get remove -y -qq velmora >/dev/null 2>&1 || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

DEB="$("$ROOT/scripts/package.sh" | tail -n 1)"
echo "== $DEB"
dpkg-deb --info "$DEB" | sed -n '/Package:/,$p'

echo "== 1. lintian, desktop-file-validate, appstreamcli validate"
lintian --display-info --display-experimental --pedantic "$DEB" >"$WORK/lintian.txt" 2>&1 || true
sed 's/^/  /' "$WORK/lintian.txt"
check "lintian finds no error" bash -c "! grep -q '^E:' '$WORK/lintian.txt'"
mkdir "$WORK/unpacked"
dpkg-deb -x "$DEB" "$WORK/unpacked"
check "desktop-file-validate" desktop-file-validate "$WORK/unpacked/usr/share/applications/velmora.desktop"
check "appstreamcli validate" appstreamcli validate --no-net --pedantic \
    "$WORK/unpacked/usr/share/metainfo/th.co.kestrinaccounting.velmora.metainfo.xml"

echo "== 2. apt resolves the dependencies"
check "apt-get install --simulate" bash -c \
    "apt-get install --simulate '$DEB' >'$WORK/apt.txt' 2>&1 && grep -q '^Inst velmora ' '$WORK/apt.txt' || { cat '$WORK/apt.txt'; false; }"

echo "== 3. install ($MODE)"
if [ "$MODE" = --system ]; then
    R=""
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$DEB" >/dev/null
else
    R="$WORK/root"
    mkdir -p "$R/var/lib/dpkg/info" "$R/var/lib/dpkg/updates"
    touch "$R/var/lib/dpkg/status" "$R/var/lib/dpkg/available"
    # The libraries and fonts are the machine's; only the package's own files go in.
    dpkg --root="$R" --force-depends --force-script-chrootless -i "$DEB" >"$WORK/dpkg.log" 2>&1
fi
query() { dpkg-query --admindir="$R/var/lib/dpkg" "$@"; }
installed() { query -W -f='${Status}' velmora 2>/dev/null | grep -q 'ok installed'; }
check "installed" installed
query -L velmora >"$WORK/files.txt" || true

SIZES=(16 24 32 48 64 128 256)
PROGRAMS=(/usr/bin/velmora /usr/bin/velmora-mkdb /usr/bin/velmora-copydb)
EXPECTED=("${PROGRAMS[@]}"
          /usr/share/velmora/DATA/Velmora.mdb
          /usr/share/velmora/data/zipcode_th.tsv
          /usr/share/velmora/data/zipcode_en.tsv
          /usr/share/velmora/data/labels.tsv
          /usr/share/velmora/HELP/Velmora.html
          /usr/share/velmora/HELP/VelmoraE.html
          /usr/share/applications/velmora.desktop
          /usr/share/metainfo/th.co.kestrinaccounting.velmora.metainfo.xml
          /usr/share/man/man1/velmora.1.gz
          /usr/share/man/man1/velmora-mkdb.1.gz
          /usr/share/man/man1/velmora-copydb.1.gz
          /usr/share/doc/velmora/copyright
          /usr/share/doc/velmora/changelog.gz
          /usr/share/lintian/overrides/velmora
          /usr/share/icons/hicolor/scalable/apps/velmora.svg)
for size in "${SIZES[@]}"; do EXPECTED+=("/usr/share/icons/hicolor/${size}x${size}/apps/velmora.png"); done

installed_as() { # installed_as PATH MODE: in place, owned by root, with that mode
    [ -f "$R$1" ] && [ "$(stat -c '%a %U:%G' "$R$1")" = "$2 root:root" ]
}
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
icon_drawn() { [ "$(png_size "$R/usr/share/icons/hicolor/$1x$1/apps/velmora.png")" = "$1x$1" ]; }
only_expected_files() {
    local path
    while read -r path; do [ -d "$R$path" ] || echo "$path"; done <"$WORK/files.txt" | sort >"$WORK/installed.txt"
    printf '%s\n' "${EXPECTED[@]}" | sort | diff - "$WORK/installed.txt"
}
manual_reads_cleanly() {
    local warnings
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$R/usr/share/man/man1/$1.1.gz" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || { echo "$warnings"; false; }
}
for path in "${EXPECTED[@]}"; do
    mode=644
    [[ " ${PROGRAMS[*]} " == *" $path "* ]] && mode=755
    check "$path" installed_as "$path" $mode
done
for size in "${SIZES[@]}"; do check "the icon is ${size} x ${size} px" icon_drawn "$size"; done
check "the package holds those files and no other" only_expected_files
for page in velmora velmora-mkdb velmora-copydb; do
    check "the manual page of $page reads cleanly" manual_reads_cleanly "$page"
done

PROGRAM="$R/usr/bin/velmora"
check "velmora --version" bash -c "[ \"\$(env -u DISPLAY '$PROGRAM' --version)\" = 'Velmora 1.5.0' ]"
env -u DISPLAY HOME="$WORK" "$PROGRAM" --help >"$WORK/help.txt" || true
check "velmora --help tells the installed layout" \
    grep -q "This copy is installed. The shipped database is $R/usr/share/velmora/DATA/Velmora.mdb" "$WORK/help.txt"
check "velmora --bad ends with status 2" bash -c \
    "env -u DISPLAY '$PROGRAM' --bad 2>'$WORK/bad.txt'; [ \$? -eq 2 ] && grep -q \"Unknown option 'bad'\" '$WORK/bad.txt'"
# The tools as an office runs them (a server is not needed for that: a file
# takes the same way through them). Every row of the installed sources goes in.
rows_of() { echo $(($(wc -l <"$R/usr/share/velmora/data/$1") - 1)); }
THAI="$(rows_of zipcode_th.tsv)" ENGLISH="$(rows_of zipcode_en.tsv)" LABELS="$(rows_of labels.tsv)"
check "velmora-mkdb makes a database from the installed sources" bash -c \
    "env -u DISPLAY HOME='$WORK' '$R/usr/bin/velmora-mkdb' '$R/usr/share/velmora/data' '$WORK/made.mdb' >'$WORK/mkdb.txt' 2>&1 &&
     grep -q 'created .*($THAI Thai and $ENGLISH English postal codes, $LABELS labels)' '$WORK/mkdb.txt' ||
     { cat '$WORK/mkdb.txt'; false; }"
check "velmora-copydb copies it" bash -c \
    "env -u DISPLAY HOME='$WORK' '$R/usr/bin/velmora-copydb' '$WORK/made.mdb' '$WORK/copied.mdb' >'$WORK/copydb.txt' 2>&1 &&
     grep -q 'copied .*: $THAI ZipCode, $ENGLISH ZipCodeE, $LABELS FormLabel' '$WORK/copydb.txt' ||
     { cat '$WORK/copydb.txt'; false; }"
check "velmora-copydb without arguments says how to call it" bash -c \
    "env -u DISPLAY '$R/usr/bin/velmora-copydb' 2>'$WORK/usage.txt'; [ \$? -eq 2 ] && grep -q '^usage: velmora-copydb' '$WORK/usage.txt'"

echo "== 4. started from its menu entry as nobody, with an empty home"
NOBODY_HOME="$WORK/home-nobody"
mkdir -m 700 "$NOBODY_HOME"
chown nobody:nogroup "$NOBODY_HOME"
touch "$WORK/before-start"
sleep 1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$WORK/display")"
HOME="$WORK" openbox >"$WORK/openbox.log" 2>&1 &
pids+=($!)
sleep 1
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME="$NOBODY_HOME" DISPLAY="$DISPLAY" \
        PATH="$R/usr/bin:/usr/bin:/bin" XDG_DATA_DIRS="$R/usr/share:/usr/share" LANG=C.UTF-8 "$@"
}
as_nobody dex --wait "$R/usr/share/applications/velmora.desktop" >"$WORK/program.log" 2>&1 &
DEX=$!
WINDOW="$(timeout 60 xdotool search --sync --onlyvisible --class '^Velmora$' 2>/dev/null | head -n 1 || true)"
check "its window opens" test -n "$WINDOW"
check "the window's class is the entry's StartupWMClass" bash -c \
    "xprop -id '$WINDOW' WM_CLASS | grep -qx 'WM_CLASS(STRING) = \"velmora\", \"Velmora\"'"
COPY="$NOBODY_HOME/.local/share/Velmora/Velmora.mdb"
owned_and_open() { [ "$(stat -c '%U %a' "$1")" = "$2 600" ] && [ -f "$1.lck" ]; }
check "the database is copied into the user's data folder and open" owned_and_open "$COPY" nobody
sleep 3
if [ -n "${SHOT:-}" ] && command -v import >/dev/null; then
    import -window root "$SHOT" && echo "screenshot: $SHOT"
fi
[ -z "$WINDOW" ] || wmctrl -i -c "$WINDOW"
for _ in $(seq 300); do kill -0 "$DEX" 2>/dev/null || break; sleep 0.1; done
check "closing the window ends the program" bash -c "! kill -0 $DEX 2>/dev/null"
wait "$DEX" 2>/dev/null || true
check "the copy is the remembered database" \
    grep -qx "DataBaseZ=$COPY" "$NOBODY_HOME/.config/Velmora/Velmora.conf"
sed 's/^/  program: /' "$WORK/program.log"

SECOND_HOME="$WORK/home-root"
mkdir -m 700 "$SECOND_HOME"
env -i HOME="$SECOND_HOME" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen VELMORA_BENCH_EXIT_AFTER_PAINT=1 \
    "$PROGRAM" >"$WORK/second.log" 2>&1 || true
check "a second account gets its own copy" bash -c \
    "grep -q first-paint '$WORK/second.log' && [ \"\$(stat -c '%U %a' '$SECOND_HOME/.local/share/Velmora/Velmora.mdb')\" = 'root 600' ]"
check "the installed files are as shipped" bash -c "dpkg --root='${R:-/}' --verify velmora"
check "nothing was written under the installation" bash -c \
    "[ -z \"\$(find '$R/usr/share/velmora' '$R/usr/bin/velmora' ${R:+'$R/usr'} -newer '$WORK/before-start' -print -quit)\" ]"

echo "== 5. remove"
if [ "$MODE" = --system ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 velmora >/dev/null
else
    dpkg --root="$R" --force-script-chrootless -r velmora >/dev/null
fi
not_installed() { ! installed; }
check "removed" not_installed
left=()
while read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$R$path" ]; then
        # A folder may stay while it holds other files or another package owns it.
        [ -n "$(ls -A "$R$path")" ] || query -S "$path" >/dev/null 2>&1 || left+=("$path")
    elif [ -e "$R$path" ] || [ -L "$R$path" ]; then
        left+=("$path")
    fi
done <"$WORK/files.txt"
[ ${#left[@]} -eq 0 ] || printf '  left behind: %s\n' "${left[@]}"
check "no file of the package is left" test ${#left[@]} -eq 0
check "its own folders are gone" bash -c "[ ! -e '$R/usr/share/velmora' ] && [ ! -e '$R/usr/share/doc/velmora' ]"
check "the users' data stays" test -f "$COPY"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
