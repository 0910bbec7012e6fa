#!/usr/bin/env python3
"""Asks an SMB server for a file with the access a program would ask, as an SMB2 client
does: one CREATE of an existing file (FILE_OPEN), with that desired access and the share
mode FILE_SHARE_READ | FILE_SHARE_WRITE, then a CLOSE where it was granted.

    smbopen.py PORT USER PASSWORD SHARE ACCESS NAME...

ACCESS is the desired access as it goes on the wire (hexadecimal, generic bits already
mapped). Prints one line a name: "granted", or the NT status the server answered with
(such as STATUS_ACCESS_DENIED). The server is on 127.0.0.1. Needs impacket (Debian's
python3-impacket).
"""
import sys

from impacket import nt_errors
from impacket.smb3structs import FILE_NON_DIRECTORY_FILE, FILE_OPEN, FILE_SHARE_READ, \
    FILE_SHARE_WRITE
from impacket.smbconnection import SMBConnection, SessionError


def main():
    port, user, password, share, access = sys.argv[1:6]
    connection = SMBConnection("127.0.0.1", "127.0.0.1", sess_port=int(port))
    connection.login(user, password)
    tree = connection.connectTree(share)
    for name in sys.argv[6:]:
        try:
            opened = connection.createFile(
                tree, name, desiredAccess=int(access, 16),
                shareMode=FILE_SHARE_READ | FILE_SHARE_WRITE,
                creationOption=FILE_NON_DIRECTORY_FILE, creationDisposition=FILE_OPEN,
                fileAttributes=0)
        except SessionError as error:
            code = error.getErrorCode()
            print(nt_errors.ERROR_MESSAGES.get(code, (f"0x{code:08X}",))[0])
            continue
        connection.closeFile(tree, opened)
        print("granted")
    connection.logoff()


if __name__ == "__main__":
    main()
