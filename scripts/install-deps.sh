#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Nalo need (run as root; a no-op when
# everything is already there).
set -euo pipefail
pkgs=(build-essential cmake pkg-config git python3
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      clang libclang-rt-14-dev
      libcups2-dev cups-daemon cups-client
      qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n
      fonts-noto-cjk xvfb xauth at-spi2-core dbus-x11 ccache
      lintian desktop-file-utils appstream man-db groff-base dpkg-dev file x11-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
