#!/bin/sh
# Run in the test guest (guest.sh run): starts the kernel's NFS server, delays the loopback
# 2 ms each way as a network would, runs the end-to-end tests of the kernel's NFS and SMB
# clients (each test exports or serves its own store, mounts it and takes it down), and
# stops what it started.
#   inguest.sh E2E [GTEST-FILTER]
set -u
e2e=$1 filter=${2:-Guest/*}
mkdir -p /run/rpcbind /var/lib/nfs/rpc_pipefs /var/lib/nfs/v4recovery
mountpoint -q /proc/fs/nfsd || mount -t nfsd nfsd /proc/fs/nfsd
modprobe fuse
rpcbind -w
rpc.nfsd 8
rpc.mountd
tc qdisc add dev lo root netem delay 2ms
ZAMTIK_GUEST=1 TMPDIR=/var/tmp "$e2e" --gtest_filter="$filter"
status=$?
tc qdisc del dev lo root
rpc.nfsd 0
exportfs -au
pkill rpc.mountd
pkill rpcbind
exit $status
