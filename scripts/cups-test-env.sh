#!/usr/bin/env bash
# A private Linux printing set-up for trying Nalo by hand: its own cupsd on a Unix socket, virtual
# printers served by nalo-virtual-printer on ptys in a fake USB printer driver tree, and CUPS
# queues on them (plus one parallel queue), all inside one folder.
#
#   scripts/cups-test-env.sh start DIR [PRINTERS]   # PRINTERS identical Q380s (default 2)
#   . DIR/env.sh                                     # CUPS_SERVER, NALO_SYSFS_ROOT, NALO_DEV_ROOT, NALO_STATE_DIR
#   build/bin/naloctl printers
#   scripts/cups-test-env.sh stop DIR
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

usage() { sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 2 ] || usage
cmd=$1
dir=$(realpath -m "$2")

# Waits (at most about ten seconds) until the command succeeds.
wait_for() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}

stop() {
  for pidfile in "$dir"/run/*.pid; do
    [ -e "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    wait_for bash -c "! kill -0 $pid 2>/dev/null" || kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

case "$cmd" in
  stop)
    stop
    echo "stopped; $dir is left for inspection"
    ;;
  start)
    printers=${3:-2}
    bin=${NALO_BIN_DIR:-$repo/build/bin}
    daemon=$bin/nalo-virtual-printer
    [ -x "$daemon" ] || { echo "no $daemon: build first (scripts/build.sh)" >&2; exit 1; }
    command -v cupsd >/dev/null || [ -x /usr/sbin/cupsd ] || { echo "cupsd is not installed" >&2; exit 1; }
    mkdir -p "$dir"/{etc/ppd,state,cache,spool/tmp,log,bin/backend,bin/filter,run,sys,dev,state-nalo,ppd-src}
    chmod 755 "$dir" "$dir"/*
    for scheme in usb parallel ipp; do
      printf '#!/bin/sh\nexit 0\n' > "$dir/bin/backend/$scheme"
      chmod 755 "$dir/bin/backend/$scheme"
    done
    user=lp; group=lp; sysgroup=root
    if [ "$(id -u)" -ne 0 ]; then user=$(id -un); group=$(id -gn); sysgroup=$group; fi
    cat > "$dir/etc/cups-files.conf" <<CONF
User $user
Group $group
SystemGroup $sysgroup
ServerRoot $dir/etc
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
ServerBin $dir/bin
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
CONF
    cat > "$dir/etc/cupsd.conf" <<CONF
LogLevel info
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    "$(command -v cupsd || echo /usr/sbin/cupsd)" -f -c "$dir/etc/cupsd.conf" \
      -s "$dir/etc/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
    echo $! > "$dir/run/cupsd.pid"
    wait_for test -S "$dir/cups.sock" || { echo "cupsd did not start:" >&2; cat "$dir/log/error_log" >&2; stop; exit 1; }

    ppd() {  # a small PPD whose NickName is the driver name the model file lists
      cat <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "NALO.PPD"
*Manufacturer: "Corvane"
*Product: "(Q380)"
*ModelName: "$1"
*ShortNickName: "$1"
*NickName: "$1"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
    }
    ppd "Corvane Q380" > "$dir/ppd-src/q380.ppd"
    lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
    for ((i = 0; i < printers; i++)); do
      serial=$(printf 'NALO%04d' $((i + 1)))
      mkdir -p "$dir/vm-lp$i"
      "$daemon" --sysfs-root "$dir/sys" --dev-root "$dir/dev" --model "$repo/cfg/corvane_q380.ini" \
        --serial "$serial" --index "$i" --vm "$dir/vm-lp$i" > "$dir/run/lp$i.out" 2>&1 &
      echo $! > "$dir/run/lp$i.pid"
      wait_for grep -q '^ready ' "$dir/run/lp$i.out" || { echo "printer lp$i did not start" >&2; stop; exit 1; }
      "$lpadmin" -h "$dir/cups.sock" -p "Q380-$serial" -E -v "usb://Corvane/Q380?serial=$serial" \
        -P "$dir/ppd-src/q380.ppd" 2>/dev/null
    done
    "$lpadmin" -h "$dir/cups.sock" -p "Q380-Parallel" -E -v "parallel:/dev/lp0" \
      -P "$dir/ppd-src/q380.ppd" 2>/dev/null
    cat > "$dir/env.sh" <<ENV
export CUPS_SERVER=$dir/cups.sock
export NALO_SYSFS_ROOT=$dir/sys
export NALO_DEV_ROOT=$dir/dev
export NALO_STATE_DIR=$dir/state-nalo
ENV
    echo "ready: . $dir/env.sh  (wire logs in $dir/vm-lpN/wire-USB00M.log)"
    CUPS_SERVER=$dir/cups.sock lpstat -v
    ;;
  *) usage ;;
esac
