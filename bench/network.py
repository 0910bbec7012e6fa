#!/usr/bin/env python3
"""Times zamtik on a mount that answers over a network: sshfs to an sshd on 127.0.0.1, through
a proxy that holds every byte DELAY milliseconds each way; against the Python loop people
write (stat and utime, one file after the other) and the same loop on 16 threads. With
--windows, the Windows program as well, under Wine, on the same mount as a share named by a
UNC path (\\\\nas\\photos, which the Wine prefix maps to the mount).

    network.py --zamtik PATH [--windows ZAMTIK.EXE] [--files 500] [--dirs 5] [--delay 2]
               [--runs 3] [--smoke]
    network.py --zamtik PATH --kernel nfs3|nfs42|cifs [--delay 5] ...

With --kernel, the kernel's own client instead of sshfs, to a server on the loopback of this
machine: its nfsd (started here where it is not running) or a Samba of the benchmark's own;
the loopback itself is delayed (tc netem, DELAY each way), and the requests a file are
counted by the client (/proc/self/mountstats, /proc/fs/cifs/Stats). Made for the test guest
of tests/vm, whose kernel has the clients: tests/vm/guest.sh run . "bench/network.py ...".

Needs root (sshd, FUSE). Each run is checked on the server's disk: every file moved by
exactly the shift. Prints a Markdown table: seconds for 100 files (the median of the runs),
and the round trips a file that the proxy counted.
"""
import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROXY = os.path.join(HERE, "..", "tests", "support", "delayproxy.py")


def sh(command, **kwargs):
    subprocess.run(command, shell=True, check=True, **kwargs)


def waitport(port):
    import socket
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), 1).close()
            return
        except OSError:
            time.sleep(0.1)
    sys.exit(f"nothing listens on port {port}")


class Mount:
    """sshd, the delaying proxy and the sshfs mount, taken down again on leaving."""

    def __init__(self, work, delay):
        self.work, self.delay = work, delay
        self.port = 30000 + 2 * (os.getpid() % 5000)
        self.store, self.mnt = os.path.join(work, "store"), os.path.join(work, "mnt")
        self.counts = os.path.join(work, "counts")
        self.processes = []

    def __enter__(self):
        w = self.work
        os.makedirs(self.store)
        os.makedirs(self.mnt)
        os.makedirs("/run/sshd", exist_ok=True)
        for key in ("hostkey", "key"):
            sh(f"ssh-keygen -q -t ed25519 -N '' -f {w}/{key}")
        shutil.copy(f"{w}/key.pub", f"{w}/authorized")
        self.processes.append(subprocess.Popen(
            ["/usr/sbin/sshd", "-D", "-f", "/dev/null", "-o", "ListenAddress=127.0.0.1",
             "-o", f"Port={self.port}", "-o", f"HostKey={w}/hostkey",
             "-o", f"AuthorizedKeysFile={w}/authorized", "-o", "StrictModes=no",
             "-o", "PermitRootLogin=yes", "-o", "Subsystem=sftp internal-sftp"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        waitport(self.port)
        self.processes.append(subprocess.Popen(
            [sys.executable, PROXY, str(self.port + 1), str(self.port), str(self.delay),
             self.counts], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        waitport(self.port + 1)
        self.mount()
        return self

    def mount(self):
        sh(f"sshfs -o IdentityFile={self.work}/key,StrictHostKeyChecking=no,"
           f"UserKnownHostsFile=/dev/null,port={self.port + 1} "
           f"root@127.0.0.1:{self.store} {self.mnt}")

    def remount(self):
        sh(f"umount {self.mnt}")
        self.mount()

    def roundtrips(self):
        try:
            return int(open(self.counts).read().split()[0])
        except (OSError, ValueError, IndexError):
            return 0

    def __exit__(self, *exception):
        subprocess.run(["umount", self.mnt], stderr=subprocess.DEVNULL)
        subprocess.run(["umount", "-l", self.mnt], stderr=subprocess.DEVNULL)
        for process in self.processes:
            process.terminate()
            process.wait()


class KernelMount:
    """The kernel's NFS or SMB client to a server on this machine's loopback, delayed by tc
    netem, taken down again on leaving."""

    def __init__(self, work, delay, kind):
        self.work, self.delay, self.kind = work, delay, kind
        self.store, self.mnt = os.path.join(work, "store"), os.path.join(work, "mnt")
        self.started = []

    def __enter__(self):
        os.makedirs(self.store)
        os.makedirs(self.mnt)
        if self.kind == "cifs":
            conf = os.path.join(self.work, "smb.conf")
            samba = os.path.join(self.work, "samba")
            os.makedirs(samba)
            with open(conf, "w") as f:
                f.write(f"[global]\nsmb ports = 445\ninterfaces = 127.0.0.1\n"
                        f"bind interfaces only = yes\nserver role = standalone server\n"
                        f"map to guest = Bad User\nguest account = root\n"
                        f"private dir = {samba}\nlock dir = {samba}\nstate directory = {samba}\n"
                        f"cache directory = {samba}\npid directory = {samba}\n"
                        f"ncalrpc dir = {samba}/ncalrpc\nlog file = {samba}/log\n"
                        f"disable spoolss = yes\nload printers = no\n[share]\npath = {self.store}\n"
                        f"read only = no\nguest ok = yes\nforce user = root\n")
            sh(f"smbd -D -s {conf}")
            self.started.append(f"kill $(cat {samba}/smbd.pid)")
            waitport(445)
        else:
            if subprocess.run("pgrep -x nfsd", shell=True,
                              stdout=subprocess.DEVNULL).returncode != 0:
                sh("mkdir -p /run/rpcbind /var/lib/nfs/rpc_pipefs && "
                   "(mountpoint -q /proc/fs/nfsd || mount -t nfsd nfsd /proc/fs/nfsd) && "
                   "rpcbind -w && rpc.nfsd 8 && rpc.mountd")
                self.started.append("rpc.nfsd 0; pkill rpc.mountd; pkill rpcbind")
            sh(f"exportfs -o rw,no_root_squash,insecure,no_subtree_check,fsid=77 "
               f"127.0.0.1:{self.store}")
            self.started.append(f"exportfs -u 127.0.0.1:{self.store}")
        sh(f"tc qdisc add dev lo root netem delay {self.delay:g}ms")
        self.started.append("tc qdisc del dev lo root")
        self.mount()
        return self

    def mount(self):
        if self.kind == "cifs":
            sh(f"mount -t cifs //127.0.0.1/share {self.mnt} -o guest,vers=3.1.1")
        else:
            version = "3,nolock" if self.kind == "nfs3" else "4.2"
            sh(f"mount -t nfs -o vers={version},proto=tcp 127.0.0.1:{self.store} {self.mnt}")

    def remount(self):
        sh(f"umount {self.mnt}")
        self.mount()

    def roundtrips(self):
        """The requests the client has sent: NFS operations of this mount, SMB commands."""
        total, ours = 0, self.kind == "cifs"
        path = "/proc/fs/cifs/Stats" if self.kind == "cifs" else "/proc/self/mountstats"
        for line in open(path):
            if line.startswith("device "):
                ours = f" mounted on {self.mnt} " in line
            words = line.split()
            if not ours or len(words) < 2 or not words[1].isdigit():
                continue
            if (self.kind == "cifs" and words[0] == "SMBs:") or \
                    (self.kind != "cifs" and words[0].endswith(":") and words[0][0].isupper()):
                total += int(words[1])
        return total

    def __exit__(self, *exception):
        subprocess.run(["umount", self.mnt], stderr=subprocess.DEVNULL)
        for command in reversed(self.started):
            subprocess.run(command, shell=True, stderr=subprocess.DEVNULL)


class Wine:
    """A Wine prefix of its own in which \\\\nas\\photos is the mount, with a Wine server kept
    running for the runs, and taken down again on leaving."""

    def __init__(self, work, share, program):
        self.prefix = os.path.join(work, "wine")
        self.share, self.program = share, program
        self.bin = next((d for d in ("/usr/lib/wine", "/usr/bin")
                         if os.path.exists(os.path.join(d, "wine64"))), None)
        if self.bin is None:
            sys.exit("--windows needs wine64")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")

    def __enter__(self):
        subprocess.run([os.path.join(self.bin, "wine64"), "wineboot", "-i"], env=self.env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        unc = os.path.join(self.prefix, "dosdevices", "unc", "nas")
        os.makedirs(unc, exist_ok=True)
        os.symlink(self.share, os.path.join(unc, "photos"))
        shutil.copy(self.program, os.path.join(self.prefix, "zamtik.exe"))
        self.server = subprocess.Popen([os.path.join(self.bin, "wineserver"), "-p", "-f"],
                                       env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def command(self, pattern, *args):
        return [os.path.join(self.bin, "wine64"), os.path.join(self.prefix, "zamtik.exe"),
                pattern, *args]

    def __exit__(self, *exception):
        subprocess.run([os.path.join(self.bin, "wineserver"), "-k"], env=self.env,
                       stderr=subprocess.DEVNULL)
        self.server.wait()


def maketree(store, dirs, files):
    stamp = 1_600_000_000 * 10**9
    names = []
    for d in range(dirs):
        os.makedirs(os.path.join(store, "t", f"d{d}"), exist_ok=True)
        for f in range(files // dirs):
            path = os.path.join(store, "t", f"d{d}", f"img_{f:04d}.jpg")
            with open(path, "wb"):
                pass
            os.utime(path, ns=(stamp, stamp))
            names.append(path)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zamtik", required=True)
    parser.add_argument("--windows", help="the Windows program, run under Wine on a UNC path")
    parser.add_argument("--kernel", choices=["nfs3", "nfs42", "cifs"],
                        help="the kernel's own client, to a server on the loopback")
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--dirs", type=int, default=5)
    parser.add_argument("--delay", type=float, default=2)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--smoke", action="store_true", help="100 files, one run each")
    args = parser.parse_args()
    if args.smoke:
        args.files, args.runs = 100, 1
    if os.geteuid() != 0:
        sys.exit("needs root: it starts an sshd and mounts sshfs")
    zamtik = os.path.abspath(args.zamtik)
    pyshift = os.path.join(HERE, "pyshift.py")
    contenders = [
        ("zamtik -d", [zamtik, "*.jpg", "-m1", "-d"]),
        ("Python loop (stat + utime)", [sys.executable, pyshift, ".", "*.jpg", "1"]),
        ("the same loop, 16 threads",
         [sys.executable, pyshift, ".", "*.jpg", "1", "--threads", "16"]),
    ]
    rows = []
    with contextlib.ExitStack() as stack:
        work = stack.enter_context(tempfile.TemporaryDirectory(prefix="zamtik-netbench-"))
        mount = stack.enter_context(KernelMount(work, args.delay, args.kernel) if args.kernel
                                    else Mount(work, args.delay))
        names = maketree(mount.store, args.dirs, args.files)
        env = None
        if args.windows:
            wine = stack.enter_context(Wine(work, mount.mnt, os.path.abspath(args.windows)))
            contenders.insert(1, ("zamtik.exe -d under Wine, UNC path",
                                  wine.command("\\\\nas\\photos\\t\\*.jpg", "-m1", "-d")))
            env = wine.env
        minutes = 0  # each run moves every file one minute on
        for label, command in contenders:
            times, trips = [], []
            for _ in range(args.runs):
                minutes += 1
                mount.remount()
                before, started = mount.roundtrips(), time.perf_counter()
                subprocess.run(command, cwd=os.path.join(mount.mnt, "t"), check=True,
                               env=env if command[0].endswith("wine64") else None)
                times.append(time.perf_counter() - started)
                trips.append(mount.roundtrips() - before)
                wrong = [n for n in names
                         if os.stat(n).st_mtime_ns != (1_600_000_000 + 60 * minutes) * 10**9]
                if wrong:
                    sys.exit(f"{label}: {len(wrong)} files not moved by exactly the shift, "
                             f"such as {wrong[0]}")
            rows.append((label, statistics.median(times) * 100 / len(names),
                         statistics.median(trips) / len(names)))
    where = f"the kernel's {args.kernel}" if args.kernel else "sshfs"
    counted = "requests a file" if args.kernel else "round trips a file"
    print(f"{len(names)} files in {args.dirs} directories on {where}, {args.delay:g} ms each "
          f"way; {args.runs} runs each, the median:\n")
    print(f"| contender | seconds a 100 files | {counted} |")
    print("|---|---|---|")
    for label, seconds, trips in rows:
        print(f"| {label} | {seconds:.3f} | {trips:.1f} |")
    loop = next(row for row in rows if row[0].startswith("Python loop"))
    for label, seconds, _ in rows:
        if label.startswith("zamtik"):
            print(f"\n{label} against the Python loop: {loop[1] / seconds:.2f} times as fast")


if __name__ == "__main__":
    main()
