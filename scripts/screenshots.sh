#!/bin/sh
# Retakes the screenshots the AppStream metainfo names, from the built
# program on a virtual 1600x900 screen: the template library at start-up,
# a template in the editor with the effect menu open, and the small-size
# preview. Clicks go to fixed screen positions of the default layout; look
# at every picture before committing it.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
out="$src/data-src/desktop/screenshots"

if [ -z "${VM_SHOTS_INNER:-}" ]; then
    exec env VM_SHOTS_INNER=1 xvfb-run -a -s "-screen 0 1600x900x24" "$0" "$build"
fi

scratch=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_RUNTIME_DIR="$scratch"
chmod 700 "$scratch"

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-2}"; }
shot() {
    xdotool mousemove 1560 880
    sleep 1
    import -window root -strip -define png:compression-level=9 "$out/$1.png"
    echo "screenshots: $out/$1.png"
}

"$build/velmora" &
pid=$!
sleep 8
click 322 504 3          # the template library's "Emblem style" category
shot templates
click 1225 231 3         # its fifth template opens in the editor
click 407 12 1           # zoom in twice
click 407 12 1
click 1552 102 1         # the styles window two categories on
click 1552 102 1
click 407 25 2           # zoom out once: 200 %
click 800 530            # select the name
click 788 90             # the effect menu of the selection
shot editor
xdotool key Escape
sleep 1
click 42 20              # File
click 82 130 3           # Small-Size Preview...
shot preview
