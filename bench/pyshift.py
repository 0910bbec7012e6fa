#!/usr/bin/env python3
"""The script people write today: os.walk, fnmatch and os.utime.

    pyshift.py DIR PATTERN MINUTES [--threads N]

With --threads, the files found are shifted by N threads at once.
"""
import concurrent.futures
import fnmatch
import os
import sys


def shift(path, nanoseconds):
    st = os.stat(path, follow_symlinks=False)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + nanoseconds), follow_symlinks=False)


def main():
    top, pattern, minutes = sys.argv[1], sys.argv[2].lower(), int(sys.argv[3])
    threads = int(sys.argv[5]) if len(sys.argv) > 5 and sys.argv[4] == "--threads" else 0
    nanoseconds = minutes * 60 * 10**9
    paths = (os.path.join(root, name) for root, _dirs, files in os.walk(top) for name in files
             if not name.startswith(".") and fnmatch.fnmatch(name.lower(), pattern))
    if threads:
        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            for done in pool.map(lambda path: shift(path, nanoseconds), paths):
                pass
    else:
        for path in paths:
            shift(path, nanoseconds)


if __name__ == "__main__":
    main()
