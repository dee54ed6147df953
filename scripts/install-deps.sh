#!/usr/bin/env bash
# Installs the build and test dependencies on Debian 12. Idempotent.
set -euo pipefail
pkgs=(cmake g++ make pkg-config
      libjsoncpp-dev libmosquitto-dev libcurl4-openssl-dev libssl-dev
      libglib2.0-dev libgpiod-dev libgtest-dev libgmock-dev
      mosquitto mosquitto-clients dbus-daemon python3 openssl
      iproute2 util-linux procps net-tools)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
