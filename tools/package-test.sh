#!/usr/bin/env bash
# The test of the Debian package ./kit package builds (./kit test builds it and runs this).
#   tools/package-test.sh PACKAGE_DIR VERSION
# It unpacks build-package/moddingkit_VERSION_*.deb into a folder of its own and runs each
# installed program's --version and --help from there, renders each manual page with man -l,
# validates the desktop entry and its icons, opens a project through the desktop entry's
# starter, and has lintian check the package. Only as root with KIT_PACKAGE_INSTALL_TEST=1
# (which .ci/run sets, so that no test changes a developer's system) it also installs the
# package with dpkg -i, runs vexilo --version from the PATH, reads man vexilo, removes the
# package with dpkg -r and checks that none of its files is left.
# Status 0: every check held; 1: a check failed; 77: there is no package to test.
set -uo pipefail
# man's output in plain ASCII, whatever the caller's locale.
export LC_ALL=C

if [ $# -ne 2 ]; then
  echo "usage: tools/package-test.sh PACKAGE_DIR VERSION"
  exit 2
fi
version=$2
shopt -s nullglob
debs=("$1"/moddingkit_"$version"_*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
  echo "package-test: no moddingkit_${version}_*.deb in $1: ./kit package builds it (./kit test does too)"
  exit 77
fi
deb=$(cd "$(dirname "${debs[0]}")" && pwd)/$(basename "${debs[0]}")
for tool in dpkg-deb:dpkg lintian:lintian desktop-file-validate:desktop-file-utils man:man-db; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "package-test: ${tool%%:*} is missing: install the Debian package ${tool#*:} (./kit does this)"
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-package-test.XXXXXXXX")
installed=0
cleanup() {
  if [ $installed -eq 1 ]; then
    dpkg -r moddingkit >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
check() {  # check <what> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failed=1
  fi
}
contains() { grep -qF -- "$2" "$1"; }

programs=(vexilo qor5 zunder3 splicer vexilo_sample mox_sample released_sample)
root=$work/root
echo "package: $deb"
check "dpkg-deb unpacks the package" dpkg-deb -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$work/files"

# What the package holds.
expected=(/usr/libexec/moddingkit/qor5-open /usr/share/applications/qor5.desktop
          /usr/share/doc/moddingkit/README.md /usr/share/doc/moddingkit/copyright
          /usr/share/doc/moddingkit/changelog.gz /usr/share/doc/moddingkit/examples/PATCH.PAT)
for program in "${programs[@]}"; do
  expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
done
for size in 16 32 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x$size/apps/qor5.png"); done
for path in "${expected[@]}"; do
  check "the package holds $path" grep -qxF "$path" "$work/files"
done

# Each program, run from the unpacked tree, knows its version and its usage.
mkdir "$work/run"
for program in "${programs[@]}"; do
  (cd "$work/run" && "$root/usr/bin/$program" --version >"$work/$program.version" 2>&1 </dev/null)
  check "$program --version ends with status 0" [ $? -eq 0 ]
  check "$program --version prints \"$program (modding kit) $version\"" \
    [ "$(cat "$work/$program.version")" = "$program (modding kit) $version" ]
  (cd "$work/run" && QOR5_XMS=none "$root/usr/bin/$program" --help >"$work/$program.help" 2>&1 </dev/null)
  check "$program --help ends with status 0" [ $? -eq 0 ]
  check "$program --help shows a usage" grep -q "Usage: " "$work/$program.help"
done
check "the runs wrote nothing into their folder" [ -z "$(ls -A "$work/run")" ]

# Each manual page renders without a warning, under its name, with the usage it was made from.
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  MANWIDTH=80 man --warnings -l "$page" >"$work/$program.man" 2>"$work/$program.man-warnings"
  check "man -l renders the manual page of $program" [ $? -eq 0 ]
  check "its rendering gives no warnings" [ ! -s "$work/$program.man-warnings" ]
  check "it is the page of $program, version $version" contains "$work/$program.man" "modding kit $version"
  check "its NAME is $program" grep -Eq "^ *$program +- " "$work/$program.man"
  check "it holds the --version of the usage" contains "$work/$program.man" "--version"
  # gzip's header: the flags (byte 3) without a name, the time (bytes 4 to 7) zero.
  check "it is compressed without a name or time" [ "$(od -An -tu1 -j3 -N5 "$page" | tr -s ' ')" = " 0 0 0 0 0" ]
done

# The desktop entry is valid, starts the starter the package holds and shows QOR5's icon in
# every size its folder names.
desktop=$root/usr/share/applications/qor5.desktop
check "desktop-file-validate finds the desktop entry valid" desktop-file-validate "$desktop"
exec_line=$(grep '^Exec=' "$desktop")
starter=${exec_line#Exec=}
starter=${starter%% *}
check "its Exec ($starter) is the starter the package holds" grep -qxF "$starter" "$work/files"
check "its icon is qor5" grep -qx 'Icon=qor5' "$desktop"
for size in 16 32 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/qor5.png
  # A PNG file's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
  check "the ${size}x$size icon is a PNG picture of that size" [ "$dims" = "${size}x$size" ]
done

# The starter opens the editor on the project of the archive it is given (in the archive's
# folder), and the next time, given nothing, on the folder it opened last. The editor runs
# headless with a script that reads its screen: the about box shows over the opened project.
mkdir -p "$work/home" "$work/state"
# ZUNDER3 writes its files through a journal, whose steps only the tests' own builds let
# KIT_STOP_AT_STEP and KIT_STEP_LOG stop or log.
(cd "$work" && "$root/usr/bin/mox_sample" GAME >/dev/null && cd GAME &&
  KIT_STOP_AT_STEP=1 KIT_STEP_LOG="$work/steps.log" "$root/usr/bin/zunder3" >/dev/null)
check "the sample MOX game is made and extracted with the package's programs" [ -s "$work/GAME/MAPTHEAD.MOX" ]
check "they ignore the tests' KIT_STOP_AT_STEP and KIT_STEP_LOG" [ ! -e "$work/steps.log" ]
printf 'wait 3000\ntext screen\n' >"$work/look.txt"
open_editor() {  # open_editor <shots> <target>: the starter's run on the target ("": none), headless
  local shots=$1
  shift
  HOME=$work/home XDG_STATE_HOME=$work/state QOR5_XMS=private DISPLAY= WAYLAND_DISPLAY= \
    "$root$starter" "$@" --script "$work/look.txt" --shots "$shots" >"$shots.log" 2>&1 </dev/null
}
open_editor "$work/first" "$work/GAME/EGAGRAPH.MOX"
check "the starter, given EGAGRAPH.MOX, opens its project: the about box shows over the map" \
  bash -c "grep -qF 'QOR5 v' '$work/first/screen.txt' && grep -qF 'X=' '$work/first/screen.txt'"
check "the folder is remembered" [ "$(cat "$work/state/moddingkit/qor5-folder" 2>/dev/null)" = "$work/GAME" ]
open_editor "$work/again" ""
check "given nothing, it opens the folder it opened last" \
  bash -c "grep -qF 'QOR5 v' '$work/again/screen.txt' && grep -qF 'X=' '$work/again/screen.txt'"
# Folder names the shell must leave as they are: blanks, quotes, "$", a leading "-" and a line
# end of their own at the end, beside a folder of the same name without it; and a relative
# folder given while CDPATH names another folder of that name.
odd="$work/-odd 'a' \"b\" \$HOME "$'\n'
mkdir -p "$odd" "${odd%?}" "$work/decoy/-g \$x"
cp -R "$work/GAME/." "$odd"
cp -R "$work/GAME" "$work/-g \$x"
open_editor "$work/odd" "$odd/EGAGRAPH.MOX"
check "the starter opens the project of an archive in a folder whose name needs quoting" \
  bash -c "grep -qF 'QOR5 v' '$work/odd/screen.txt' && grep -qF 'X=' '$work/odd/screen.txt'"
check "and remembers that folder as it is spelt" \
  bash -c 'printf "%s\n" "$1" | cmp -s - "$2"' - "$odd" "$work/state/moddingkit/qor5-folder"
open_editor "$work/odd-again" ""
check "given nothing, it opens that folder again" \
  bash -c "grep -qF 'QOR5 v' '$work/odd-again/screen.txt' && grep -qF 'X=' '$work/odd-again/screen.txt'"
(cd "$work" && export CDPATH="$work/decoy" && open_editor "$work/relative" "-g \$x")
check "a relative folder is the one in the current folder, whatever CDPATH says" \
  bash -c "grep -qF 'QOR5 v' '$work/relative/screen.txt' && grep -qF 'X=' '$work/relative/screen.txt'"
rm "$work/state/moddingkit/qor5-folder"
open_editor "$work/none" ""
check "given nothing and remembering nothing, the editor says it finds no project" \
  contains "$work/none/screen.txt" "I can't find a graphics"

# lintian finds neither an error nor a warning.
lintian --allow-root --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
check "lintian reports no error or warning" [ $? -eq 0 ]
sed 's/^/  lintian: /' "$work/lintian.log"

# Installed and removed, only where that is asked for and the package is not installed already.
if [ "$(id -u)" -eq 0 ] && [ "${KIT_PACKAGE_INSTALL_TEST:-}" = 1 ]; then
  if dpkg-query -W -f='${Status}' moddingkit 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped: moddingkit is installed on this system already, so it is neither installed nor removed"
  else
    # From here on the package is removed again whatever happens, also after a failed install.
    installed=1
    dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1
    status=$?
    check "dpkg -i installs the package" [ $status -eq 0 ]
    [ $status -eq 0 ] || sed 's/^/  dpkg: /' "$work/dpkg-install.log"
    check "vexilo on the PATH is the package's" [ "$(command -v vexilo)" = /usr/bin/vexilo ]
    check "vexilo --version from the PATH prints its version" \
      [ "$(cd "$work/run" && vexilo --version)" = "vexilo (modding kit) $version" ]
    check "man finds the manual page of vexilo" [ "$(man -w vexilo 2>/dev/null)" = /usr/share/man/man1/vexilo.1.gz ]
    check "man vexilo renders it" bash -c "MANWIDTH=80 man vexilo 2>/dev/null | grep -Eq 'vexilo +- '"
    dpkg -r moddingkit >"$work/dpkg-remove.log" 2>&1
    status=$?
    [ $status -eq 0 ] && installed=0
    check "dpkg -r removes the package" [ $status -eq 0 ]
    [ $status -eq 0 ] || sed 's/^/  dpkg: /' "$work/dpkg-remove.log"
    check "dpkg knows it no longer" \
      bash -c "! dpkg-query -W -f='\${Status}' moddingkit 2>/dev/null | grep -q installed"
    left=()
    while read -r path; do
      [ -d "$root$path" ] && ! [ -L "$root$path" ] && continue  # folders are checked below
      [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
    done <"$work/files"
    for folder in /usr/libexec/moddingkit /usr/share/doc/moddingkit; do
      [ -e "$folder" ] && left+=("$folder")
    done
    check "no file of the package is left (${left[*]:-none})" [ ${#left[@]} -eq 0 ]
  fi
else
  echo "skipped: dpkg -i and dpkg -r run only as root with KIT_PACKAGE_INSTALL_TEST=1 (as .ci/run does)"
fi

if [ $failed -ne 0 ]; then
  echo "package-test: FAILED"
  exit 1
fi
echo "package-test: every check held"
