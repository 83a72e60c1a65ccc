#!/usr/bin/env bash
# Installs what the build, the tests and the local services need (Debian 12), then the pinned npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ ccache pkg-config qt6-base-dev libqt6sql6-sqlite qt6-webengine-dev libsqlite3-dev
          libzip-dev libcurl4-openssl-dev libssl-dev qtkeychain-qt6-dev libgl-dev xvfb xauth python3
          python3-aiosmtpd openssl ca-certificates xdotool imagemagick tzdata poppler-utils gnumeric
          qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=300 update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
fi
if [ ! -x node_modules/.bin/azurite ]; then
  npm ci --no-audit --no-fund
fi
