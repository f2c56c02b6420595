#!/bin/sh
# Installs the Debian packages the build needs, only when one is missing.
set -e
PACKAGES="cmake g++ pkg-config libsdl2-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev"
# A private X server without a window manager and its client tools (xwininfo, xdotool): the
# end-to-end test of Alt+Enter runs the game on a real desktop, looks at its window and types into it.
PACKAGES="$PACKAGES xvfb x11-utils xdotool"
# The fuzz programs build with clang (fuzz.sh passes --fuzz).
[ "$1" = "--fuzz" ] && PACKAGES="$PACKAGES clang"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
