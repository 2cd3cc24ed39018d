#!/bin/sh
# Installs the Debian packages the build, the tests and the data builder need.
# Only missing packages are installed; runs as root or through sudo.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config clang
libgtest-dev libgmock-dev libbenchmark-dev
zlib1g-dev libfreetype-dev libcairo2-dev libpixman-1-dev libpng-dev
libjpeg62-turbo-dev libwebp-dev libjsoncpp-dev libfontconfig-dev
qt6-base-dev oxygen-icon-theme
imagemagick webp poppler-utils librsvg2-bin ghostscript
xvfb xdotool desktop-file-utils appstream
fonts-dejavu-core fonts-liberation2
fonts-roboto-unhinted fonts-roboto-slab fonts-open-sans fonts-lato fonts-inter
fonts-league-spartan fonts-comfortaa fonts-quicksand fonts-manrope fonts-sora
fonts-karla fonts-cabin fonts-cantarell fonts-bebas-neue fonts-yanone-kaffeesatz
fonts-dosis fonts-play fonts-jura fonts-comic-neue fonts-dancingscript
fonts-kaushanscript fonts-lobster fonts-ebgaramond fonts-vollkorn fonts-oldstandard
fonts-gfs-didot fonts-crosextra-caladea fonts-jetbrains-mono fonts-firacode
fonts-blankenburg fonts-allerta fonts-kristi fonts-arapey fonts-compagnon
fonts-fork-awesome fonts-materialdesignicons-webfont
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "bootstrap: installing$missing" >&2
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "bootstrap: need root or sudo to install:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
