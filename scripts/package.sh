#!/usr/bin/env bash
# Builds the Debian package nalo_<version>-1_<arch>.deb in the top folder: a build of its own
# (build-pkg: release, the desktop program on, tests and benchmarks off), then cpack, then the
# checks a package must pass (lintian without errors, the desktop entry, the AppStream metadata,
# both manual pages rendered without warnings). Exits non-zero when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Optimised as Debian builds its packages (-O2); the binaries are stripped when packed.
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DNALO_BUILD_GUI=ON -DNALO_BUILD_TESTS=OFF -DNALO_BUILD_BENCH=OFF -DNALO_BUILD_FUZZ=OFF >/dev/null
cmake --build build-pkg -j2
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls build-pkg/nalo_*.deb)
cp "$deb" .
deb=$(basename "$deb")
echo "package: $deb"

echo "== lintian"
# Errors fail the build; warnings are shown for whoever reads the log.
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "== desktop entry and AppStream metadata"
desktop-file-validate packaging/com.corvane.nalo.desktop
appstreamcli validate --no-net --pedantic packaging/com.corvane.nalo.metainfo.xml

echo "== manual pages"
for page in packaging/man/naloctl.1 packaging/man/nalo.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
  fi
done
echo "package checks passed: $deb"
