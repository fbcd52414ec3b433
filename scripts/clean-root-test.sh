#!/usr/bin/env bash
# Builds and runs the whole test suite in a minimal Debian 12 root, to show that a fresh machine
# with nothing but what scripts/deps.sh installs passes it: no fonts, locale, home folder or
# desktop of this machine can leak in.
#
#   scripts/clean-root-test.sh [ROOT]
#
# ROOT (default: a new folder under /var/tmp) is made with debootstrap when it does not exist
# yet; an existing ROOT is reused as it is (handy when repeating a run). The current commit
# (git archive HEAD, so uncommitted changes are left out) is copied to /src inside it, and
# scripts/test.sh runs there as root with an empty environment apart from QUICK, WINDOWS and CI.
# Needs root, debootstrap and the network to Debian's mirror. CCACHE_FROM=DIR lends a compiler
# cache folder of this machine to the build inside (only speed: its entries are keyed on the
# compiler and every header, which come from the root's own packages).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "clean-root-test.sh: must run as root (chroot, mounts)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "clean-root-test.sh: debootstrap is not installed" >&2; exit 2; }

ROOT=${1:-$(mktemp -d /var/tmp/imagesaver-root.XXXXXX)}
MIRROR=${MIRROR:-http://deb.debian.org/debian}
if [ ! -x "$ROOT/bin/bash" ]; then
  echo "== debootstrap bookworm into $ROOT"
  debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR"
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
mount -t proc proc "$ROOT/proc" && mounted+=("$ROOT/proc")
mount -t sysfs sysfs "$ROOT/sys" && mounted+=("$ROOT/sys")
# The machine's devices with /dev/shm and /dev/pts beneath, kept from propagating back.
mount --rbind /dev "$ROOT/dev" && mount --make-rslave "$ROOT/dev" && mounted+=("$ROOT/dev")
mount -t tmpfs tmpfs "$ROOT/tmp" && mounted+=("$ROOT/tmp")
if [ -n "${CCACHE_FROM:-}" ]; then
  mkdir -p "$ROOT/root/.cache/ccache"
  mount --bind "$CCACHE_FROM" "$ROOT/root/.cache/ccache" && mounted+=("$ROOT/root/.cache/ccache")
fi
cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true

echo "== copying $(git rev-parse --short HEAD) to $ROOT/src"
rm -rf "$ROOT/src"
mkdir -p "$ROOT/src"
git archive HEAD | tar -x -C "$ROOT/src"

echo "== scripts/test.sh inside the root (QUICK=${QUICK:-0} WINDOWS=${WINDOWS:-1})"
# A bare environment: the root's own empty home, no locale, no display, no font configuration.
chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  QUICK="${QUICK:-0}" WINDOWS="${WINDOWS:-1}" CI=true /bin/bash -c 'cd /src && scripts/test.sh'
echo "== clean root: all passed"
