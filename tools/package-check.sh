#!/usr/bin/env bash
# Installs the Debian package in a fresh minimal Debian 12 (debootstrap minbase, chroot) as a
# player's apt-get would, runs it from the installed files (--version, a headless scene, a headless
# autopilot level, a copied binary without assets, a run without the font), validates its desktop
# entry and AppStream metainfo, checks its installed size, and removes it again with dpkg -r,
# checking that nothing of it is left in /usr. Needs root and a Debian mirror; not part of .ci/run.
# Usage: tools/package-check.sh [curbline_<version>_amd64.deb]  (default: the one scripts/package.sh
# made in build-package/)
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-$(ls "$top"/build-package/curbline_*_amd64.deb 2>/dev/null | tail -n 1)}"
[ -f "$deb" ] || { echo "no package: run scripts/package.sh first, or name the .deb"; exit 2; }
[ "$(id -u)" = 0 ] || { echo "needs root (debootstrap, chroot and mounts)"; exit 2; }
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null ||
  { echo "cannot install debootstrap"; exit 2; }
started=$SECONDS
base="${PACKAGE_CHECK_BASE:-/var/tmp/curbline-package-base}"
work="${TMPDIR:-/tmp}/curbline-package-check-$$"
if [ ! -x "$base/bin/bash" ]; then
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  echo "building the minimal Debian base once (a minute or two)..."
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work.debootstrap.log" 2>&1 ||
    { echo "debootstrap failed, see $work.debootstrap.log"; exit 2; }
  rm -f "$work.debootstrap.log"
fi
cp -a "$base" "$work" || exit 2
cleanup() {
  for m in proc sys dev; do umount -l "$work/$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
cp /etc/resolv.conf "$work/etc/resolv.conf" 2>/dev/null
if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
  cp /etc/apt/sources.list.d/*.sources "$work/etc/apt/sources.list.d/"
  rm -f "$work/etc/apt/sources.list"
fi
mount -t proc proc "$work/proc"
mount --rbind /dev "$work/dev"
mount -t sysfs sys "$work/sys"
cp "$deb" "$work/root/"

echo "checking $(basename "$deb") in a fresh minimal Debian 12..."
chroot "$work" /bin/bash -s <<'IN_CHROOT'
set -u
export DEBIAN_FRONTEND=noninteractive HOME=/root XDG_DATA_HOME=/root/data ALSOFT_DRIVERS=null
failed=0
check() {  # check NAME COMMAND...: runs it from /, its output indented; a failure is counted
  echo "== $1"
  shift
  local out
  out=$(cd / && "$@" 2>&1)
  local code=$?
  sed 's/^/   /' <<<"$out" | tail -n 6
  [ $code -eq 0 ] || { echo "   FAILED (exit $code)"; failed=$((failed + 1)); }
}
expect() {  # expect NAME PATTERN COMMAND...: the command's output must match PATTERN
  echo "== $1"
  local pattern=$2
  shift 2
  local out
  out=$(cd / && "$@" 2>&1)
  sed 's/^/   /' <<<"$out" | tail -n 4
  grep -Eq "$pattern" <<<"$out" || { echo "   FAILED: no line matches /$pattern/"; failed=$((failed + 1)); }
}

apt-get update -qq >/dev/null
check "apt-get install ./curbline_*.deb" apt-get install -y -qq /root/curbline_*.deb
dpkg -L curbline >/root/ours
ours() { while read -r f; do [ -f "$f" ] && echo "$f"; done </root/ours; }  # its files, no folders
check "curbline --version" curbline --version
check "a headless scene from the installed files" curbline --headless --scene DriveAround --seconds 3
expect "a headless autopilot level" "^level 0 completed" curbline --headless --autopilot --level 0
size=$(dpkg-query -W -f='${Installed-Size}' curbline)
echo "== installed size: $size KiB ($(ours | xargs -d '\n' du -ck | tail -n 1 | cut -f1) KiB in $(ours | wc -l) files)"
[ "$size" -le 15360 ] || { echo "   FAILED: more than 15 MiB"; failed=$((failed + 1)); }

mkdir -p /root/alone && cp /usr/bin/curbline /root/alone/
expect "a copied binary without assets stops with one line" "^error: ASSETS: .*--assets DIR$" \
  env XDG_DATA_DIRS=/nowhere /root/alone/curbline --headless --seconds 1

# The validators and the X server come after the game, so that they cannot supply what the game's
# package misses.
apt-get install -y -qq --no-install-recommends desktop-file-utils appstream xvfb xauth >/dev/null 2>&1
window() { xvfb-run -a -s "-screen 0 1280x720x24" curbline --after-seconds 1 "$@"; }
expect "in a window" "^screenshot: /root/window.png" \
  window --scene DriveAround --screenshot /root/window.png
XDG_DATA_DIRS=/nowhere expect "in a window without the font: one clear line a face, no crash" \
  "^error: TEXT: font file DejaVuSans.ttf is not in /nowhere/fonts/truetype/dejavu.*fonts-dejavu-core" \
  window --scene Sandbox --screenshot /root/no-font.png
[ -f /root/no-font.png ] || { echo "   FAILED: no screenshot"; failed=$((failed + 1)); }
check "desktop-file-validate" desktop-file-validate /usr/share/applications/org.curbline.game.desktop
check "appstreamcli validate" appstreamcli validate /usr/share/metainfo/org.curbline.game.metainfo.xml

check "dpkg -r curbline" dpkg -r curbline
echo "== nothing of the package is left in /usr"
left=$( (while read -r f; do [ -e "$f" ] && [ ! -d "$f" ] && echo "$f"; done </root/ours
  find /usr -iname '*curbline*') | sort -u)
if [ -n "$left" ]; then
  sed 's/^/   left: /' <<<"$left"
  failed=$((failed + 1))
else
  echo "   none of its $(wc -l </root/ours) paths, and no *curbline* in /usr"
fi
exit $failed
IN_CHROOT
code=$?
cp "$work"/root/*.png "$(dirname "$deb")/" 2>/dev/null  # window.png and no-font.png, to look at
echo "package check: $([ $code -eq 0 ] && echo passed || echo "FAILED ($code checks)") in $((SECONDS - started)) s"
exit $code
