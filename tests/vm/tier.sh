#!/bin/sh
# The tier of the kernel's own NFS and SMB clients: boots the test guest (guest.sh, made
# once and kept) and runs there the end-to-end tests of NFSv3, NFSv4.2 and SMB 3.1.1 mounts
# (inguest.sh). Skipped, saying why, where it cannot run; a failure fails it.
#   tier.sh E2E [GTEST-FILTER]
# E2E is the end-to-end test program of a build inside this checkout, which the guest sees
# at the same path.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
e2e=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
skip() {
  echo "vm tier skipped: $*"
  exit 0
}
[ "$(id -u)" = 0 ] || skip "making the guest needs root"
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
[ "$(uname -m)" = x86_64 ] || skip "the guest is an x86_64 Debian"
case $e2e in "$top"/*) ;; *) skip "$e2e lies outside $top, which the guest sees" ;; esac
"$top/tests/vm/guest.sh" make || { echo "vm tier: the guest could not be made"; exit 1; }
"$top/tests/vm/guest.sh" run "$top" "tests/vm/inguest.sh $e2e '${2:-Guest/*}'"
status=$?
[ $status = 0 ] && echo "vm tier: passed" || echo "vm tier: failed ($status)"
exit $status
