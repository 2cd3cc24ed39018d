#!/bin/sh
# Installs the build into a scratch DESTDIR as a packager would, then checks
# the tree: the desktop entry and the metainfo pass their validators, the
# icons and licences are there, the installed program finds its data without
# the build tree and writes a complete brand pack, and uninstalling removes
# every file the install wrote.
# Usage: check-install.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
scratch=$(mktemp -d)
manifest_kept=""
cleanup() {
    if [ -n "$manifest_kept" ]; then
        mv "$manifest_kept" "$build/install_manifest.txt"
    else
        rm -f "$build/install_manifest.txt"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
# The install writes its manifest into the build tree; keep a user's own.
if [ -f "$build/install_manifest.txt" ]; then
    manifest_kept="$scratch/manifest.kept"
    cp "$build/install_manifest.txt" "$manifest_kept"
fi
fail() { echo "check-install: $*" >&2; exit 1; }

dest="$scratch/root"
prefix=/usr/local
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$dest$prefix"
id=org.velmora.Velmora

[ -x "$root/bin/velmora" ] || fail "no program in bin"
for f in data/ires.dat data/out7.dat data/stdfs.dat data/style.dat data/gset.dat tmpf/bst.dat; do
    [ -f "$root/share/velmora/$f" ] || fail "data file $f missing"
done
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >/dev/null || fail "metainfo does not validate"
# Every screenshot the metainfo names ships under that name and at its stated size.
shots=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">[^<]*/\([^/<]*\)</image>.*|\3 \1x\2|p' \
        "$root/share/metainfo/$id.metainfo.xml")
[ -n "$shots" ] || fail "the metainfo names no screenshot"
echo "$shots" | while read -r name size; do
    shot="$root/share/velmora/screenshots/$name"
    [ -f "$shot" ] || fail "screenshot $name not installed"
    [ "$(identify -format '%wx%h' "$shot")" = "$size" ] || fail "screenshot $name is not $size"
done
[ -f "$root/share/mime/packages/$id.xml" ] || fail "no MIME type definition"
for size in 16 32 48 64 128 256 512; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$icon" ] || fail "icon ${size}x${size} missing"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $icon has the wrong size"
done

# Every package the data sources draw on is credited and its licence shipped.
packages=$( (grep -v '^#' "$src/data-src/fonts.txt" | awk -F'|' 'NF >= 3 { gsub(/ /, "", $2); print $2 }';
             grep '^font *|' "$src/data-src/shapes/shapes.txt" | awk -F'|' '{ gsub(/ /, "", $3); print $3 }';
             echo oxygen-icon-theme) | sort -u)
for pkg in $packages; do
    grep -q "Debian package $pkg\$\|Debian package $pkg[^a-z0-9-]" "$src/CREDITS" || fail "CREDITS does not name $pkg"
    [ -s "$root/share/doc/velmora/licences/$pkg" ] || fail "licence of $pkg not installed"
done

# The installed program, run from a copy of the tree away from the build.
moved="$scratch/moved"
cp -a "$root" "$moved"
env -i PATH=/usr/bin:/bin HOME="$scratch" "$moved/bin/velmora" "$src/data-src/brand/mark.json" \
    --export-pack "$scratch/pack" || fail "installed velmora could not write the brand pack"
# The editor, whose windows live in a module beside the installed program.
[ -f "$root/lib/velmora/velmora-editor.so" ] || fail "no editor module in lib/velmora"
env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=offscreen DISPLAY=:0 \
    VELMORA_QUIT_AT_FIRST_FRAME=1 "$moved/bin/velmora" >/dev/null 2>&1 || fail "installed velmora could not open its editor"
for f in favicon.ico logo-16.png logo-180.png logo-1024.png logo.svg logo.webp logo.png picture.html \
         logo-mono.png logo-mono.svg logo-inverse.png logo-inverse.svg README.txt; do
    [ -s "$scratch/pack/$f" ] || fail "brand pack lacks $f"
done

# Uninstalling removes what the install wrote.
(cd "$src" && make -s uninstall BUILD="$build" DESTDIR="$dest" PREFIX="$prefix") >/dev/null
left=$(find "$dest" -type f | head -5)
[ -z "$left" ] || fail "uninstall left files behind: $left"
echo "check-install: ok"
