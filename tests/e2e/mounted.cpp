#include "mounted.h"

static const char *const loopmount = "mount -o loop \"$image\" \"$mnt\"";

// Waits up to ten seconds for a server to listen on HOST:PORT (127.0.0.1 unless said).
#define LISTENINGAT(HOST, PORT)                                                                    \
    "python3 -c 'import socket,sys,time\n"                                                         \
    "for i in range(100):\n"                                                                       \
    " try: socket.create_connection((\"" HOST "\", int(sys.argv[1])), 1); sys.exit(0)\n"           \
    " except OSError: time.sleep(0.1)\n"                                                           \
    "sys.exit(1)' " PORT
#define LISTENINGON(PORT) LISTENINGAT("127.0.0.1", PORT)
#define LISTENING LISTENINGON("$port")

// An sshd on 127.0.0.1:$port that serves SFTP to root with a key of the test's own.
#define SSHD                                                                                       \
    "mkdir -p /run/sshd \"$work/store\" && "                                                       \
    "ssh-keygen -q -t ed25519 -N '' -f \"$work/hostkey\" && "                                      \
    "ssh-keygen -q -t ed25519 -N '' -f \"$work/key\" && "                                          \
    "cp \"$work/key.pub\" \"$work/authorized\" && "                                                \
    "/usr/sbin/sshd -f /dev/null -o ListenAddress=127.0.0.1 -o Port=$port "                        \
    "-o HostKey=\"$work/hostkey\" -o AuthorizedKeysFile=\"$work/authorized\" "                     \
    "-o PidFile=\"$work/sshd.pid\" -o StrictModes=no -o PermitRootLogin=yes "                      \
    "-o Subsystem='sftp internal-sftp' </dev/null >/dev/null 2>&1 && " LISTENING

// sshfs of $work/store on $mnt through the sshd on port PORT.
#define SSHFS(PORT)                                                                                \
    "sshfs -o IdentityFile=\"$work/key\",StrictHostKeyChecking=no,"                                \
    "UserKnownHostsFile=/dev/null,port=" PORT " root@127.0.0.1:\"$work/store\" \"$mnt\""

// Samba on 127.0.0.1:$port sharing $work/store as "share" to guests, as root.
#define SAMBA                                                                                      \
    "mkdir -p \"$work/store\" \"$work/samba\" && "                                                 \
    "printf \"[global]\\nsmb ports = $port\\ninterfaces = 127.0.0.1\\nbind interfaces only = "     \
    "yes\\nserver role = standalone server\\nmap to guest = Bad User\\nguest account = "           \
    "root\\nprivate dir = $work/samba\\nlock dir = $work/samba\\nstate directory = "               \
    "$work/samba\\ncache directory = $work/samba\\npid directory = $work/samba\\nncalrpc dir = "   \
    "$work/samba/ncalrpc\\nlog file = $work/samba/log\\ndisable spoolss = yes\\nload printers "    \
    "= no\\n[share]\\npath = $work/store\\nread only = no\\nguest ok = yes\\nforce user = "        \
    "root\\n\" > \"$work/smb.conf\" && "                                                           \
    "/usr/sbin/smbd -D -s \"$work/smb.conf\" </dev/null >/dev/null 2>&1 && " LISTENING

// The test's delaying proxy on 127.0.0.1:PORT before the server on $port, counting SMB
// messages into $work/counts.
#define SMBPROXY(PORT)                                                                             \
    "{ python3 " ZAMTIK_DELAYPROXY " " PORT " $port 2 \"$work/counts\" frames </dev/null "         \
    ">/dev/null 2>&1 & echo $! > \"$work/proxy.pid\"; } && " LISTENINGON(PORT)

// Fails, saying so, where something listens on 127.0.0.1:PORT already.
#define PORTFREE(PORT)                                                                             \
    "python3 -c 'import socket,sys\n"                                                              \
    "try: socket.create_connection((\"127.0.0.1\", " PORT "), 1)\n"                                \
    "except OSError: sys.exit(0)\n"                                                                \
    "sys.exit(\"port " PORT " is taken: another test or server uses it\")'"

// GNOME's gvfs on a D-Bus session bus of the test's own, its FUSE view on $work/gvfs.
#define GVFSD                                                                                      \
    "mkdir -p \"$work/gvfs\" && "                                                                  \
    "dbus-daemon --session --fork --print-address=3 --print-pid=4 "                                \
    "3>\"$work/bus\" 4>\"$work/bus.pid\" && "                                                      \
    "export DBUS_SESSION_BUS_ADDRESS=\"$(cat \"$work/bus\")\" && "                                 \
    "{ /usr/libexec/gvfsd --no-fuse </dev/null >/dev/null 2>&1 & "                                 \
    "echo $! > \"$work/gvfsd.pid\"; } && "                                                         \
    "{ /usr/libexec/gvfsd-fuse \"$work/gvfs\" -f </dev/null >/dev/null 2>&1 & "                    \
    "echo $! > \"$work/gvfsfuse.pid\"; } && "                                                      \
    "for i in $(seq 50); do mountpoint -q \"$work/gvfs\" && break; sleep 0.1; done && "            \
    "mountpoint -q \"$work/gvfs\""

// Mounts URL with gvfs, afresh (what gvfs remembers of it is let go first), and mounts its
// directory DIR of the FUSE view on $mnt.
#define GVFSMOUNT(URL, DIR)                                                                        \
    "export DBUS_SESSION_BUS_ADDRESS=\"$(cat \"$work/bus\")\" && "                                 \
    "share=\"$work/gvfs/" DIR "\" && "                                                             \
    "{ gio mount -u " URL " 2>/dev/null; "                                                         \
    "for i in $(seq 50); do [ -e \"$share\" ] || break; sleep 0.1; done; } && "                    \
    "gio mount -a " URL " </dev/null >/dev/null 2>&1 && "                                          \
    "for i in $(seq 50); do ls \"$share\" >/dev/null 2>&1 && break; sleep 0.1; done && "           \
    "mount --bind \"$share\" \"$mnt\" && ls \"$mnt\" >/dev/null"

// Lets go of URL and stops gvfs and its bus.
#define GVFSSTOP(URL)                                                                              \
    "export DBUS_SESSION_BUS_ADDRESS=\"$(cat \"$work/bus\")\"; "                                   \
    "gio mount -u " URL "; umount \"$work/gvfs\"; "                                                \
    "kill $(cat \"$work/gvfsfuse.pid\") $(cat \"$work/gvfsd.pid\") $(cat \"$work/bus.pid\")"

const std::vector<Kind> kinds = {
    {.name = "tmpfs",
     .tool = "mount",
     .mount = "mount -t tmpfs -o size=64m zamtik \"$mnt\"",
     .permissions = true,
     .takes1700 = true,
     .takes6100 = true,
     .takes1971 = true,
     .remounts = false},
    // 128-byte inodes keep 32-bit seconds: 1901 to 2038, no fraction.
    {.name = "ext2_128",
     .tool = "mkfs.ext2",
     .megabytes = 64,
     .make = "mkfs.ext2 -q -F -I 128 \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true},
    // 1901 to 2446.
    {.name = "ext4",
     .tool = "mkfs.ext4",
     .megabytes = 64,
     .make = "mkfs.ext4 -q -F \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true},
    // 1901 to 2486.
    {.name = "xfs",
     .tool = "mkfs.xfs",
     .megabytes = 320,
     .make = "mkfs.xfs -q -f \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true},
    {.name = "btrfs",
     .tool = "mkfs.btrfs",
     .megabytes = 320,
     .make = "mkfs.btrfs -q -f \"$image\"",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = true,
     .takes6100 = true,
     .takes1971 = true},
    // Through FUSE, whose answers may come from the memory of the program behind the mount
    // rather than from its disk, only a time from 1980 to 2038, which every file system
    // holds, is written. NTFS would hold the others, but ntfs-3g drops the fraction of a
    // second of a time before 1970; and it maps no permissions unless asked to.
    {.name = "ntfs_3g",
     .tool = "ntfs-3g",
     .megabytes = 64,
     .make = "mkntfs -q -F -f \"$image\"",
     .mount = "ntfs-3g \"$image\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false},
    // exFAT and FAT hold 1980 to 2107, and have no permission bits. exFAT through FUSE drops
    // a write of the last-write time alone, and answers with a time past 2107 as given
    // while it stores another.
    {.name = "exfat_fuse",
     .tool = "mount.exfat-fuse",
     .megabytes = 64,
     .make = "mkfs.exfat \"$image\"",
     .mount = "mount.exfat-fuse \"$loop\" \"$mnt\"",
     .loop = true,
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .chowns = false},
    // fusefat shows the last-write time as the access time.
    {.name = "fusefat",
     .tool = "fusefat",
     .megabytes = 64,
     .make = "rm \"$image\" && mkfs.vfat -C \"$image\" 65536",
     .mount = "fusefat -o rw+ \"$image\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .accesstime = false},
    // Files in the lower layer are copied up when their time is written; a refused file is
    // never copied up. The layers are kept on a tmpfs.
    {.name = "overlayfs",
     .tool = "mount",
     .mount = "mount -t overlay zamtik -o "
              "lowerdir=\"$work/layers/lower\",upperdir=\"$work/layers/upper\","
              "workdir=\"$work/layers/work\" \"$mnt\"",
     .permissions = true,
     .takes1700 = true,
     .takes6100 = true,
     .takes1971 = true,
     .start = "mkdir \"$work/layers\" && mount -t tmpfs -o size=64m zamtik \"$work/layers\" && "
              "mkdir \"$work/layers/lower\" \"$work/layers/upper\" \"$work/layers/work\"",
     .stop = "umount \"$work/layers\" || umount -l \"$work/layers\""},
    // Read-only file systems: an image made from a directory with one file.
    {.name = "squashfs",
     .tool = "mksquashfs",
     .megabytes = 0,
     .make = "mkdir -p \"$work/src\" && touch -d @1600000000 \"$work/src/a.jpg\" && "
             "mksquashfs \"$work/src\" \"$image\" -quiet -noappend",
     .mount = loopmount,
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .readonly = true},
    // A file system mounted read-only: a tmpfs with one file, mounted again read-only.
    {.name = "tmpfs_readonly",
     .tool = "mount",
     .mount = "mount -t tmpfs -o size=1m zamtik \"$mnt\" && touch -d @1600000000 \"$mnt/a.jpg\" && "
              "mount -o remount,ro \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .readonly = true},
    // SFTP keeps whole seconds, and sshfs took "leave the access time" for "now".
    {.name = "sshfs",
     .tool = "sshfs",
     .mount = SSHFS("$port"),
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .step = 1000000000,
     .start = SSHD,
     .stop = "kill $(cat \"$work/sshd.pid\")",
     .linkcounts = false,
     .network = true},
    // The same across a link of 2 ms each way: a proxy of the test's own on the next port
    // holds every byte that long.
    {.name = "sshfs_delayed",
     .tool = "sshfs",
     .mount = SSHFS("$((port + 1))"),
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .step = 1000000000,
     .start = SSHD " && { python3 " ZAMTIK_DELAYPROXY " $((port + 1)) $port 2 \"$work/counts\" "
                   "</dev/null >/dev/null 2>&1 & echo $! > \"$work/proxy.pid\"; } && " LISTENINGON(
                       "$((port + 1))"),
     .stop = "kill $(cat \"$work/proxy.pid\") $(cat \"$work/sshd.pid\")",
     .linkcounts = false,
     .concurrent = true,
     .network = true},
    // rclone without a cache refuses a file opened for writing at its close. Its local
    // store sets the access time to the last-write time.
    {.name = "rclone",
     .tool = "rclone",
     .mount = "rclone mount --config /dev/null --daemon \"$work/store\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .accesstime = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\"",
     .network = true},
    // davfs2 shows a time written through it but never sends it to the server: every
    // write is refused, and the server keeps the times it had.
    {.name = "davfs2",
     .tool = "mount.davfs",
     // Each mount starts from an empty cache: davfs2 would otherwise list what it saw last.
     .mount =
         "rm -rf \"$work/cache\"/* && "
         "mount.davfs -o conf=\"$work/davfs.conf\" http://127.0.0.1:$port/ \"$mnt\" </dev/null",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\" && "
              "mkdir -m 777 \"$work/cache\" && "
              "printf 'use_locks 0\\nbuf_size 64\\ndir_refresh 0\\ncache_dir %s\\nsecrets %s\\n' "
              "\"$work/cache\" \"$work/secrets\" "
              "> \"$work/davfs.conf\" && "
              "printf 'http://127.0.0.1:%s/ user password\\n' $port > \"$work/secrets\" && "
              "chmod 600 \"$work/secrets\" && "
              "{ rclone serve webdav --config /dev/null --dir-cache-time 0s --addr 127.0.0.1:$port "
              "\"$work/store\" </dev/null >/dev/null 2>&1 & echo $! > \"$work/server.pid\"; } "
              "&& " LISTENING,
     .stop = "kill $(cat \"$work/server.pid\")",
     .refused = true,
     .network = true},
    // An encrypted directory: names and contents in the store are not the files'.
    {.name = "gocryptfs",
     .tool = "gocryptfs",
     .mount = "gocryptfs -q -extpass 'echo zamtik' \"$work/cipher\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .start = "mkdir -p \"$work/cipher\" && "
              "gocryptfs -q -init -extpass 'echo zamtik' \"$work/cipher\""},
    {.name = "bindfs",
     .tool = "bindfs",
     .mount = "bindfs \"$work/store\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\""},
    // SMB to Samba through smbnetfs, across a link of 2 ms each way. smbnetfs reaches a
    // server on the standard port alone: the proxy takes 445, and the share is mounted
    // again on $mnt. The store keeps whole seconds of both times.
    {.name = "smbnetfs",
     .tool = "smbnetfs",
     .mount = "{ umount \"$work/smbnet\" 2>/dev/null; mkdir -p \"$work/smbnet\"; } && "
              "HOME=\"$work/home\" smbnetfs \"$work/smbnet\" && "
              "ls \"$work/smbnet/127.0.0.1/share\" >/dev/null && "
              "mount --bind \"$work/smbnet/127.0.0.1/share\" \"$mnt\"",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .step = 1000000000,
     .start = PORTFREE("445") " && " SAMBA
                              " && " SMBPROXY("445") " && mkdir -p \"$work/home/.smb\" && "
                                                     "printf 'auth \"guest\" \"\"\\n' > "
                                                     "\"$work/home/.smb/smbnetfs.conf\" && "
                                                     "chmod 600 \"$work/home/.smb/smbnetfs.conf\"",
     .stop = "umount \"$work/smbnet\"; kill $(cat \"$work/proxy.pid\") "
             "$(cat \"$work/samba/smbd.pid\")",
     .linkcounts = false,
     .network = true},
    // SMB to Samba through GNOME's gvfs, across a link of 2 ms each way. The store keeps
    // whole seconds, and sets the access time to the last-write time written.
    {.name = "gvfs_smb",
     .tool = "gio",
     .mount = GVFSMOUNT("smb://127.0.0.1:$((port + 1))/share",
                        "smb-share:port=$((port + 1)),server=127.0.0.1,share=share"),
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .accesstime = false,
     .store = "store",
     .step = 1000000000,
     .start = SAMBA " && " SMBPROXY("$((port + 1))") " && " GVFSD,
     .stop = GVFSSTOP("smb://127.0.0.1:$((port + 1))/share") "; kill $(cat \"$work/proxy.pid\") "
                                                             "$(cat \"$work/samba/smbd.pid\")",
     .linkcounts = false,
     .network = true},
    // NFSv3 to NFS-Ganesha (a server in user space) through gvfs, across a link of 2 ms each
    // way; whole seconds of both times are kept. The server asks the disk for every file's
    // attributes (no cache of its own), so that it sees what the test writes to the store. gvfs'
    // NFS client finds the server's ports through rpcbind, which gives the standard ones: the
    // server listens on 127.0.0.2, the proxies take 2049 (NFS) and 20048 (mount) on 127.0.0.1.
    {.name = "gvfs_nfs",
     .tool = "ganesha.nfsd",
     .mount = GVFSMOUNT("nfs://127.0.0.1$work/store",
                        "nfs:host=127.0.0.1,prefix=$(printf %s \"$work/store\" | sed "
                        "'s|/|%2F|g')"),
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .accesstime = true,
     .store = "store",
     .step = 1000000000,
     .start = PORTFREE("2049") " && " PORTFREE(
         "20048") " && command -v gio >/dev/null && "
                  "mkdir -p \"$work/store\" \"$work/ganesha\" && "
                  "{ rpcinfo -p 127.0.0.1 >/dev/null 2>&1 || "
                  "{ rpcbind -w && touch \"$work/rpcbind.ours\"; }; } && "
                  "printf \"NFS_CORE_PARAM { Protocols = 3; Bind_addr = 127.0.0.2; NFS_Port = "
                  "2049; "
                  "MNT_Port = 20048; Enable_NLM = false; Enable_RQUOTA = false; }\\nEXPORT { "
                  "Export_Id = 1; Path = $work/store; Pseudo = $work/store; Protocols = 3; "
                  "Access_Type = RW; Squash = No_Root_Squash; Transports = TCP; SecType = sys; "
                  "Attr_Expiration_Time = 0; FSAL { Name = VFS; } }\\n\" > "
                  "\"$work/ganesha.conf\" && "
                  "ganesha.nfsd -f \"$work/ganesha.conf\" -L \"$work/ganesha/log\" "
                  "-p \"$work/ganesha/pid\" -N NIV_WARN && " LISTENINGAT(
                      "127.0.0.2",
                      "2049") " && "
                              "{ python3 " ZAMTIK_DELAYPROXY
                              " 2049 127.0.0.2:2049 2 \"$work/counts\" frames "
                              "</dev/null >/dev/null 2>&1 & echo $! > \"$work/proxy.pid\"; } && "
                              "{ python3 " ZAMTIK_DELAYPROXY
                              " 20048 127.0.0.2:20048 0 </dev/null >/dev/null "
                              "2>&1 & echo $! > \"$work/mountproxy.pid\"; } && " LISTENINGON(
                                  "2049") " && " GVFSD,
     .stop = GVFSSTOP("nfs://127.0.0.1$work/store") "; kill $(cat \"$work/proxy.pid\") "
                                                    "$(cat \"$work/mountproxy.pid\") "
                                                    "$(cat \"$work/ganesha/pid\"); "
                                                    "if [ -e \"$work/rpcbind.ours\" ]; then kill "
                                                    "$(pidof rpcbind); fi",
     .linkcounts = false,
     .network = true},
    // bindfs mounted under the type of a network client: files are shifted in flight as on
    // one, and answered at once, with the link counts that the network clients at hand
    // (sshfs, rclone, gvfs) do not tell.
    {.name = "bindfs_as_network",
     .tool = "bindfs",
     .mount = "bindfs -o subtype=sshfs \"$work/store\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .start = "mkdir -p \"$work/store\"",
     .network = true},
};

// The kernel's NFS client to the guest's nfsd, which the tier starts: each test's store is
// exported (with an fsid of its own, as a directory of the guest's disk) and mounted over
// the guest's loopback, which the tier delays 2 ms each way. The store is ext4's: 1901 to
// 2446, to the nanosecond, which NFS carries whole.
#define NFSEXPORT                                                                                  \
    "mkdir -p \"$work/store\" && exportfs -o rw,no_root_squash,insecure,no_subtree_check,"         \
    "fsid=$port 127.0.0.1:\"$work/store\""

const std::vector<Kind> guestkinds = {
    {.name = "nfs3_kernel",
     .tool = "mount.nfs",
     .mount = "mount -t nfs -o vers=3,proto=tcp,nolock 127.0.0.1:\"$work/store\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true,
     .store = "store",
     .start = NFSEXPORT,
     .stop = "exportfs -u 127.0.0.1:\"$work/store\"",
     .concurrent = true,
     .network = true,
     .guest = true,
     .writesaccess = false},
    {.name = "nfs42_kernel",
     .tool = "mount.nfs",
     .mount = "mount -t nfs -o vers=4.2,proto=tcp 127.0.0.1:\"$work/store\" \"$mnt\"",
     .permissions = true,
     .takes1700 = false,
     .takes6100 = false,
     .takes1971 = true,
     .store = "store",
     .start = NFSEXPORT,
     .stop = "exportfs -u 127.0.0.1:\"$work/store\"",
     .concurrent = true,
     .network = true,
     .guest = true,
     .writesaccess = false},
    // SMB 3.1.1 through the kernel's cifs to Samba (the test's own, as root), which keeps
    // 100 ns steps; with Samba's defaults a file shows no read-only mode, and Samba, as
    // root, writes its time.
    {.name = "cifs_kernel",
     .tool = "mount.cifs",
     .mount = "mount -t cifs //127.0.0.1/share \"$mnt\" -o guest,vers=3.1.1,port=$port",
     .permissions = false,
     .takes1700 = false,
     .takes6100 = false,
     .store = "store",
     .step = 100,
     .start = SAMBA,
     .stop = "kill $(cat \"$work/samba/smbd.pid\")",
     .linkcounts = false,
     .concurrent = true,
     .network = true,
     .guest = true,
     .writesaccess = false},
};

const Kind *kind(const std::string &name)
{
    for (const Kind &k : kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

std::string kindname(const testing::TestParamInfo<Kind> &kind)
{
    return kind.param.name;
}
