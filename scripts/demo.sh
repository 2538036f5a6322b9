#!/usr/bin/env bash
# Builds Nalo and runs it on its embedded default: the command-line front end over the shipped
# model description files and a freshly created virtual machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bin=build/bin
echo "== model description files"
"$bin/naloctl" check-model cfg/*.ini
echo "== the write command for a few settings"
"$bin/naloctl" compose --model "$(ls cfg/*.ini | head -1)" SETUP.ENERGYCONSERVE:ON QUALITY.TONERDARKNESS:7
