#!/usr/bin/env bash
# Builds the Debian package from an already built tree, unpacks it into a temporary root and
# checks that every file is where a Linux desktop looks for it, that the desktop entry and the
# AppStream metadata are valid and point at each other, that the binary is stripped and that
# the package depends on the Qt runtime and the CJK font.
#
# Usage: PackageTest.sh <cpack> <build directory> <AppStream id>
set -euo pipefail
cpack=$1
build=$2
app_id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

(cd "$build" && "$cpack" -G DEB --config CPackConfig.cmake -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack could not build the package"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
root=$work/root
dpkg -x "$deb" "$root"

# Where the desktop looks: programs on PATH, menu entries, the icon theme, software centres.
expected=(
  usr/bin/tarvex
  usr/bin/tarvex-cli
  usr/share/man/man1/tarvex.1.gz
  usr/share/man/man1/tarvex-cli.1.gz
  usr/share/applications/tarvex.desktop
  usr/share/icons/hicolor/scalable/apps/tarvex.svg
  usr/share/icons/hicolor/48x48/apps/tarvex.png
  usr/share/icons/hicolor/256x256/apps/tarvex.png
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/share/doc/tarvex/copyright
  usr/share/doc/tarvex/changelog.gz
)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "missing $f"
done
[ -x "$root/usr/bin/tarvex" ] || fail "usr/bin/tarvex is not executable"

# The menu entry starts the packaged program and shows the packaged icon.
desktop=$root/usr/share/applications/tarvex.desktop
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects tarvex.desktop"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a program in usr/bin"
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
    fail "Icon=$icon_name has no icon in the hicolor theme"
fi

# An icon theme finds a bitmap only in the directory of its own size.
for size in 48 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/tarvex.png
  [ -f "$png" ] || continue
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    fail "the ${size}x${size} icon is ${width}x${height}"
done

# The metadata is valid and its launchable is the installed desktop entry.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"

for program in tarvex tarvex-cli; do
  readelf -S --wide "$root/usr/bin/$program" | grep -qE '\.debug_|\.symtab' &&
    fail "usr/bin/$program is not stripped"
done

depends=$(dpkg-deb -f "$deb" Depends)
for pkg in libqt6core6 libqt6gui6 libqt6widgets6 fonts-wqy-microhei; do
  [[ ", $depends," == *", $pkg "* || ", $depends," == *", $pkg,"* ]] ||
    fail "Depends does not name $pkg: $depends"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed on $(basename "$deb")"
  exit 1
fi
echo "$(basename "$deb"): all files where the desktop looks for them"
