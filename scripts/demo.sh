#!/usr/bin/env bash
# Builds Nalo and runs it on its embedded default: a freshly created virtual machine with one USB
# printer and one parallel port of the maker's own family, driven through naloctl the way an
# administrator would use the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
nalo=build/bin/naloctl
vm=build/demo-vm
rm -rf "$vm"

step() { printf '\n== %s\n$ naloctl %s\n' "$1" "${*:2}"; "$nalo" "${@:2}"; }

step "the shipped model description files are consistent" check-model cfg/*.ini
step "a virtual machine: one USB printer (USB001), one parallel port (LPT1)" virtual create "$vm"
step "discovery and probe, as at start-up" printers --virtual "$vm"
printf '\n== the printer'"'"'s settings, by category (first lines)\n$ naloctl show --virtual %s --printer "USB001 - Corvane Q380"\n' "$vm"
"$nalo" show --virtual "$vm" --printer "USB001 - Corvane Q380" >"$vm/show.txt"
head -25 "$vm/show.txt"
step "change two settings on the printer" set QUALITY.TONERDARKNESS=5 Finish.Duplex=ON \
  --virtual "$vm" --printer "USB001 - Corvane Q380"
step "save the printer's settings as a command file" save-from-printer "$PWD/$vm/settings.npa" \
  --virtual "$vm" --printer "USB001 - Corvane Q380" --yes
printf '\n== the command file, read back (first lines)\n$ naloctl decode %s/settings.npa\n' "$vm"
"$nalo" decode "$vm/settings.npa" --virtual "$vm" >"$vm/decoded.txt"
head -8 "$vm/decoded.txt"
printf '\nThe virtual machine is in %s (wire-USB001.log shows every packet the printer received).\n' "$vm"
echo "Try: $nalo --help"
