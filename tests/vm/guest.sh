#!/bin/sh
# A Debian guest for the tests of the kernel's own NFS and SMB clients, which this machine's
# kernel does not have: Debian's kernel and its modules, with nfsd, Samba and cifs-utils,
# booted under qemu-system-x86_64 with software emulation (TCG) and no network device; the
# servers and the clients meet on the guest's loopback.
#   guest.sh make           makes the guest once, in $ZAMTIK_VM_CACHE (/var/cache/zamtik-vm)
#   guest.sh run DIR CMD    boots it with DIR shared at the same path, runs the shell
#                           command CMD there as root, and ends with CMD's status
# The guest is made with debootstrap from the machine's own apt source; it boots from a
# snapshot of its disk, so that nothing of a run stays for the next.
set -eu
cache=${ZAMTIK_VM_CACHE:-/var/cache/zamtik-vm}
suite=bookworm

# The first Debian source the machine's apt is set up with.
mirror() {
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -n 's/^URIs: *\([^ ]*\).*/\1/p' "$f" | grep -v security | head -1 && return
  done
  sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list | head -1
}

makeguest() {
  [ -f "$cache/disk.img" ] && [ -f "$cache/vmlinuz" ] && [ -f "$cache/initrd.img" ] && return 0
  mkdir -p "$cache"
  root="$cache/root"
  rm -rf "$root"
  debootstrap --variant=minbase \
    --include=linux-image-amd64,initramfs-tools,kmod,procps,iproute2,util-linux,nfs-kernel-server,rpcbind,samba,cifs-utils,bindfs,python3,libstdc++6 \
    "$suite" "$root" "$(mirror)" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log"; exit 1; }
  cat >"$root/sbin/zamtik-init" <<'INIT'
#!/bin/sh
# The guest's first process: the file systems a system needs, the host's directory at its
# own path, the loopback, then the command; its status is left for the host, and the guest
# powers off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
mount -t proc proc /proc
mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm && mount -t devpts devpts /dev/pts && mount -t tmpfs shm /dev/shm
mount -t tmpfs run /run
mkdir -p /run/lock /run/sendsigs.omit.d
hostname zamtik-guest
for m in 9p 9pnet_virtio; do modprobe $m; done
dir=$(sed -n 's/.*zamtik.dir=\([^ ]*\).*/\1/p' /proc/cmdline)
mkdir -p "$dir"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=none host "$dir"
ip link set lo up
cd "$dir"
sh "$dir/.zamtik-guest-command" >"$dir/.zamtik-guest-output" 2>&1
echo $? >"$dir/.zamtik-guest-status"
sync
cd /
umount "$dir"
echo o >/proc/sysrq-trigger
sleep 60
INIT
  chmod 755 "$root/sbin/zamtik-init"
  cp "$root"/boot/vmlinuz-* "$cache/vmlinuz"
  cp "$root"/boot/initrd.img-* "$cache/initrd.img"
  rm -f "$cache/disk.img"
  truncate -s 4G "$cache/disk.img"
  mkfs.ext4 -q -d "$root" -L zamtik "$cache/disk.img"
  rm -rf "$root"
}

run() {
  dir=$(cd "$1" && pwd) command=$2
  printf '%s\n' "$command" >"$dir/.zamtik-guest-command"
  rm -f "$dir/.zamtik-guest-status" "$dir/.zamtik-guest-output"
  timeout "${ZAMTIK_VM_TIMEOUT:-1200}" qemu-system-x86_64 -accel tcg -m 3072 -smp 2 -nic none \
    -nographic -no-reboot -snapshot \
    -kernel "$cache/vmlinuz" -initrd "$cache/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw quiet init=/sbin/zamtik-init zamtik.dir=$dir" \
    -drive file="$cache/disk.img",format=raw,if=virtio \
    -virtfs local,path="$dir",mount_tag=host,security_model=passthrough,id=host \
    </dev/null >"$dir/.zamtik-guest-console" 2>&1 || true
  cat "$dir/.zamtik-guest-output" 2>/dev/null || true
  status=$(cat "$dir/.zamtik-guest-status" 2>/dev/null || echo 125)
  rm -f "$dir/.zamtik-guest-command" "$dir/.zamtik-guest-status" "$dir/.zamtik-guest-output"
  [ "$status" = 125 ] && tail -40 "$dir/.zamtik-guest-console"
  return "$status"
}

case ${1:-} in
make) makeguest ;;
run) makeguest && run "$2" "$3" ;;
*) echo "usage: guest.sh make | run DIR COMMAND" >&2; exit 2 ;;
esac
