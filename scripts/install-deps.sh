#!/usr/bin/env bash
# Installs everything Fennora needs to build, run and test on Debian 12.
# Safe to run again: packages already present are skipped without touching the network.
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config
  # toolkit
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins
  libqt6svg6 qt6-wayland
  # media (playback, MIDI)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav timgm6mb-soundfont gstreamer1.0-x
  # desktop integration
  shared-mime-info adwaita-icon-theme hicolor-icon-theme fonts-liberation2 xdg-utils
  # metric-compatible faces and symbol fonts for the text of metafiles
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-opensymbol
  # headless displays, tray host, test media and benchmarks
  xvfb xauth x11-utils libx11-dev xdotool trayer imagemagick libjpeg-turbo-progs qimgv fd-find feh
  gstreamer1.0-tools sox
  # the thumbnailer's test drives GNOME's thumbnail factory, which runs it under bubblewrap
  gir1.2-gnomedesktop-3.0 python3-gi bubblewrap
  # picture fuzzing (fuzz/run.sh)
  valgrind
  # full-screen window placement (asks the X server whether a window manager runs)
  libxcb1-dev
  # the desktop's trash (GIO)
  libglib2.0-dev
  # a real window manager on Xvfb for the stacking and restore tests
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
