#!/usr/bin/env bash
# Runs Nalo on its embedded default: a virtual machine with one USB printer and one parallel port
# of the maker's own family (created on the first run, kept afterwards). Opens the desktop program
# nalo on it; without a display it says so and shows the same machine with naloctl instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh

heading() { printf '\n== %s\n' "$1"; }

heading "build (only the programs the demo runs)"
build=${NALO_DEMO_BUILD_DIR:-build-demo}  # a folder of its own: tests and benchmarks off
echo "\$ cmake --build $build --target nalo naloctl nalo-virtual-printer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNALO_BUILD_TESTS=OFF \
  -DNALO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target nalo naloctl nalo-virtual-printer | tail -n 1
naloctl=$root/$build/bin/naloctl
nalo=$root/$build/bin/nalo

heading "the virtual machine"
vm=$root/$build/demo-vm
if [[ -f "$vm/machine.ini" ]]; then
  echo "using the existing machine in $vm"
else
  echo "\$ '$naloctl' virtual create '$vm'"
  "$naloctl" virtual create "$vm"
fi
printer='USB001 - Corvane Q380'
echo "\$ '$naloctl' printers --virtual '$vm'"
"$naloctl" printers --virtual "$vm"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  heading "the desktop program"
  echo "\$ '$nalo' --virtual '$vm'"
  "$nalo" --virtual "$vm"
else
  heading "the desktop program"
  echo "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so nalo cannot open"
  echo "its window here. On a desktop, run:"
  echo "  '$nalo' --virtual '$vm'"
  heading "the same machine from the command line"
  echo "\$ '$naloctl' show --virtual '$vm' --printer '$printer'"
  "$naloctl" show --virtual "$vm" --printer "$printer"
fi

heading "try next"
echo "  '$naloctl' set QUALITY.TONERDARKNESS=5 --virtual '$vm' --printer '$printer'"
echo "  '$naloctl' save-from-printer '$vm/settings.npa' --virtual '$vm' --printer '$printer' --yes"
echo "  '$nalo' --virtual '$vm'"
echo "The printer's wire record: $vm/wire-USB001.log"
