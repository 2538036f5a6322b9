#!/usr/bin/env bash
# The Debian package as an administrator meets it (run as root on a Debian 12 machine): builds
# it (scripts/package.sh), installs it with apt-get, and from / as a user in the groups lpadmin
# and lp runs the installed naloctl against a virtual machine and against virtual printers on
# ptys behind a private CUPS scheduler (deploy, then read back), and starts the installed nalo
# until its main window shows. Then removes the package and checks that nothing of it but the
# state folder is left, and that purging takes the state folder too.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "package-test: run as root (it installs and removes the package)" >&2
  exit 1
fi

bash scripts/package.sh
deb=$(ls "$top"/nalo_*.deb)

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
listed=$(mktemp)
dpkg -L nalo >"$listed"

work=$(mktemp -d /tmp/nalo-pkgtest-XXXXXX)
chmod 755 "$work"
cupsd_pid=""
daemon_pids=()
xvfb_pid=""
created_user=no
cleanup() {
  for pid in "${daemon_pids[@]}" $cupsd_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${daemon_pids[@]}" $cupsd_pid $xvfb_pid; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work" "$listed"
  if [ "$created_user" = yes ]; then userdel --remove "$user" 2>/dev/null ||
    echo "package-test: could not remove the user $user" >&2; fi
}
trap cleanup EXIT

fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}

# The administrator: a plain user in lpadmin (the state folder) and lp (the device nodes).
user=naloadmin
if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$user"
  created_user=yes
fi
usermod -a -G lpadmin,lp "$user"
# setpriv and env replace themselves with the program (no session process in between), so a
# program started in the background with "${run_as[@]}" is the process whose id $! gives.
run_as=(setpriv --reuid="$user" --regid="$user" --init-groups env -C / -u NALO_VIRTUAL_DIR
  -u NALO_MODEL_DIR -u NALO_STATE_DIR HOME="/home/$user" USER="$user" LOGNAME="$user")
as_user() { "${run_as[@]}" "$@" </dev/null; }

[ "$(stat -c '%U:%G %a' /var/lib/nalo)" = "root:lpadmin 2775" ] ||
  fail "/var/lib/nalo is $(stat -c '%U:%G %a' /var/lib/nalo), not root:lpadmin 2775"
[ "$(command -v naloctl)" = /usr/bin/naloctl ] || fail "naloctl is not on the path"

echo "== naloctl on a virtual machine, from / as $user"
vm="$work/vm"
mkdir "$vm" && chown "$user" "$vm" "$work"
as_user naloctl virtual create "$vm" >/dev/null
has() { grep -q "$@" <<<"$out"; }
out=$(as_user naloctl printers --virtual "$vm")
has "USB001" || fail "printers lists no USB001: $out"
key="USB001 - Corvane Q380"
out=$(as_user naloctl show --virtual "$vm" --printer "$key" --yes)
has "QUALITY.TONERDARKNESS=" || fail "show lists no toner darkness: $out"
as_user naloctl set QUALITY.TONERDARKNESS=3 --virtual "$vm" --printer "$key" --yes >/dev/null
out=$(as_user naloctl read USB001 --virtual "$vm")
has -x "QUALITY.TONERDARKNESS=3" || fail "set did not change the virtual printer: $out"
npa="$work/dark.npa"
as_user naloctl save "$npa" QUALITY.TONERDARKNESS=2 --virtual "$vm" >/dev/null
out=$(as_user naloctl decode "$npa")
has -x "QUALITY.TONERDARKNESS:2" || fail "decode did not read the file back: $out"

echo "== naloctl deploy through a private cupsd to virtual printers on ptys"
cups="$work/cups"
mkdir -p "$cups"/{etc,state,cache,spool/tmp,log,bin/backend,bin/filter,bin/daemon}
# The scheduler starts backends through cups-exec; a pty:PATH queue hands each job's bytes, as
# they are, to the device node PATH (a virtual printer's pty), run with the scheduler's rights.
ln -s /usr/lib/cups/daemon/cups-exec "$cups/bin/daemon/cups-exec"
printf '#!/bin/sh\n[ $# -eq 0 ] && exit 0\nexec cat "${6:--}" > "${DEVICE_URI#pty:}"\n' \
  >"$cups/bin/backend/pty"
# A usb backend that knows no devices lets lpadmin accept the USB queues' URIs.
printf '#!/bin/sh\nexit 0\n' >"$cups/bin/backend/usb"
chmod -R 755 "$cups"
chmod 700 "$cups/bin/backend/pty"
cat >"$cups/etc/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $cups/etc
StateDir $cups/state
CacheDir $cups/cache
RequestRoot $cups/spool
TempDir $cups/spool/tmp
ServerBin $cups/bin
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
CONF
socket="$cups/cups.sock"
cat >"$cups/etc/cupsd.conf" <<CONF
LogLevel warn
Listen $socket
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
/usr/sbin/cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 200); do
  [ -S "$socket" ] && lpstat -h "$socket" -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || fail "cupsd ended: $(cat "$cups/log/error_log")"
  sleep 0.1
done
lpstat -h "$socket" -r >/dev/null 2>&1 || fail "cupsd did not answer"
export CUPS_SERVER="$socket"

tree="$work/tree"
mkdir -p "$tree" && chown "$user" "$tree"
ready="$work/ready"
for i in 0 1; do
  "${run_as[@]}" /usr/lib/nalo/nalo-virtual-printer --sysfs-root "$tree/sys" --dev-root "$tree/dev" \
    --model /usr/share/nalo/cfg/corvane_q380.ini --index "$i" --serial "SN$i" --vm "$tree/vm$i" \
    >"$ready.$i" </dev/null &
  daemon_pids+=($!)
done
for i in 0 1; do
  for _ in $(seq 200); do
    grep -q '^ready ' "$ready.$i" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^ready ' "$ready.$i" || fail "virtual printer $i did not start"
done
ppd="$work/q380.ppd"
cat >"$ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "NALOTEST.PPD"
*Manufacturer: "Corvane"
*Product: "(Q380)"
*ModelName: "Corvane Q380"
*ShortNickName: "Corvane Q380"
*NickName: "Corvane Q380"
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
for i in 0 1; do
  lpadmin -h "$socket" -p "Room$i" -E -v "pty:$tree/dev/usb/lp$i" -P "$ppd"
  # The USB queues give the printers their ports (USB001, USB002) for reading them back; their
  # backend is never run.
  lpadmin -h "$socket" -p "Usb$i" -E -v "usb://Corvane/Q380?serial=SN$i" -P "$ppd"
done
out=$(as_user env CUPS_SERVER="$socket" naloctl deploy "$npa" --queue Room0 Room1 Missing) && status=0 || status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "deploy with a missing queue ended with $status, not 1"
has "^Room0: job [0-9]* completed" || fail "Room0 did not get the file"
has "^Room1: job [0-9]* completed" || fail "Room1 did not get the file"
has "^Missing: no such queue" || fail "the missing queue was not reported"
for port in USB001 USB002; do
  out=$(as_user env CUPS_SERVER="$socket" NALO_SYSFS_ROOT="$tree/sys" NALO_DEV_ROOT="$tree/dev" \
    naloctl read "$port")
  has -x "QUALITY.TONERDARKNESS=2" || fail "$port does not hold the file's value: $out"
done
for pid in "${daemon_pids[@]}" $cupsd_pid; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
daemon_pids=()
cupsd_pid=""
unset CUPS_SERVER

echo "== the installed nalo shows its main window"
# A viewable top-level window of nalo's class that is a normal window (the start-up's dialogs
# and message boxes are dialog windows).
main_window_shown() {
  local id
  for id in $(DISPLAY=$display xwininfo -root -children 2>/dev/null |
    awk '/\("nalo" "nalo"\)/ { print $1 }'); do
    DISPLAY=$display xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    DISPLAY=$display xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null |
      grep -q '_NET_WM_WINDOW_TYPE_NORMAL' && return 0
  done
  return 1
}
if [ -x /usr/bin/nalo ]; then
  display=":87"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  # One USB printer: the start-up reads it and opens the main window without asking anything.
  guivm="$work/guivm"
  as_user naloctl virtual create "$guivm" --usb /usr/share/nalo/cfg/corvane_q380.ini >/dev/null
  # No session bus: Qt would otherwise start one of the user's own that outlives the test.
  "${run_as[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: \
    NO_AT_BRIDGE=1 nalo --virtual "$guivm" \
    >"$work/nalo.out" 2>&1 </dev/null &
  nalo_pid=$!
  shown=no
  for _ in $(seq 300); do
    if main_window_shown; then
      shown=yes
      break
    fi
    kill -0 "$nalo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$nalo_pid" 2>/dev/null || true
  wait "$nalo_pid" 2>/dev/null || true
  [ "$shown" = yes ] || fail "nalo showed no main window: $(cat "$work/nalo.out")"
  echo "nalo showed its main window"
else
  echo "*** the package has no nalo program: the desktop program was NOT tested ***"
fi

echo "== remove: nothing but the state folder is left"
apt-get remove -y -qq nalo >/dev/null
left=""
while read -r path; do
  [ -e "$path" ] || continue
  # Folders shared with other packages (/usr/bin, ...) stay; anything else of ours is left over.
  if [ "$path" = /var/lib/nalo ] || { [ -d "$path" ] && [ -n "$(ls -A "$path")" ]; }; then
    continue
  fi
  left+=" $path"
done <"$listed"
for path in /usr/share/nalo /usr/lib/nalo /usr/bin/nalo /usr/bin/naloctl; do
  if [ -e "$path" ]; then left+=" $path"; fi
done
[ -z "$left" ] || fail "left after removal:$left"
[ -d /var/lib/nalo ] || fail "the state folder went with the removal"
apt-get purge -y -qq nalo >/dev/null
[ ! -e /var/lib/nalo ] || fail "the state folder outlived the purge"
echo "package test passed"
