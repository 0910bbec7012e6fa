// The one seam between the program and the operating system. It gives the logic the Win32
// names it calls on every platform: the real ones from <windows.h> on Windows, the project's
// own POSIX implementation of the same calls elsewhere.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The file calls that take a path take one of any length: past what the ANSI calls take, the
// wide call with the extended-length form of the full path (win/longpath.cpp).
HANDLE longpathCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE templatefile);
HANDLE longpathFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
#define CreateFileA longpathCreateFileA
#define FindFirstFileA longpathFindFirstFileA

// Paths may start with a drive designator such as "C:", and a "..." component means the
// parent directory followed by ".".
inline constexpr bool dospaths = true;
// The separator the program writes, and the bytes after which a directory part needs none:
// Windows writes "\" and appends one after a "/" too.
inline constexpr char sepchar = '\\';
inline constexpr char dirends[] = "\\";
// An argument that starts with "/" makes "/" the option character, as in Windows' own
// commands.
inline constexpr bool slashoptions = true;
// No name holds a "\": in a report line it is a separator, shown as it is.
inline constexpr bool backslashinnames = false;
// The console handler runs on a thread of its own: workers need not keep out of its way.
inline void leavestops()
{
}
#else
#include "posix/win32.h"

// A colon is an ordinary character, and every dot name but "." and ".." is an ordinary name.
inline constexpr bool dospaths = false;
// Paths are written with "/", so that every path printed names its file; a "\" typed in a
// pattern still separates, and ends a directory part as it stands.
inline constexpr char sepchar = '/';
inline constexpr char dirends[] = "/\\";
// "/" starts an absolute path, never an option.
inline constexpr bool slashoptions = false;
// A "\" may be a byte of a name: a report line shows every "\" doubled, so that a line
// read back gives the path exactly.
inline constexpr bool backslashinnames = true;
// Called first on a thread that works beside the walk: stop requests go to the main thread
// alone, and never cut a call of this one short.
void leavestops();
#endif

#include <cstdio>
#include <string>

// Opens the file that a listing yielded, to change its times: CreateFileA as the shift calls
// it, for reading and writing. That is what a time change needs and no more: a read-only
// file, or one that another process holds without sharing, is refused, and so is a file on
// a share that the user may not write; full access (GENERIC_ALL) would ask for the rights to
// change the file's owner and permissions too, which a file server refuses to a user who
// may change the file's time (a Samba share to everyone, even the file's owner). Call it while the
// listing that yielded path is open, with path formed from the listing's pattern and the entry's
// name: the POSIX layer opens the file from that listing's own directory by the name as listed, so
// that the file opened is the one listed whatever its path names meanwhile, and a name holding a
// "\" is reached at all. (On Windows the path is opened as it is.)
inline HANDLE openlisted(const std::string &path)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether the file at path, open as file, lies on a file system that answers over a network
// (NFS, SMB, sshfs, a Windows share), so that each call on it waits a round trip: there
// several files' shifts are kept in flight at once. The POSIX layer tells by the file system
// the handle is on; Windows by the path, as Windows tells a share: a UNC path, or a drive
// that GetDriveType calls remote.
bool remotefile(HANDLE file, const std::string &path);

// The reason the system gave for the failure of the last call that failed (errno, or
// GetLastError on Windows), as its message.
std::string systemerror();

// Whether the last call that failed, a listing's start or its next entry, failed only
// because there is nothing (more) there: no match, no more entries, no such directory.
bool nothingthere();

// Where a call that opens something finds no handle (descriptor) left, relief, where one is
// set, is called to let others go (the shifts in flight hold theirs), and the call is tried
// once more if it let any go. Only the walk's thread opens, so relief runs on it.
void whenoutofhandles(bool (*relief)());

// Where a console shows the output, it shows UTF-8 while the program runs, so that names
// print as they are (on Windows, whose consoles have a code page of their own).
void utf8console();

// Writes text, UTF-8 with "\n" line ends, to stream; false when it could not be written.
// It leaves the process before the call returns, in one write of the whole text, never
// held in a buffer: a run killed at any moment has given out every line it wrote, whole.
// Redirected, the bytes go out as they are (CR LF line ends on Windows). On a Windows
// console each line goes out as UTF-16 through WriteConsoleW, as the console shows it:
// the C runtime's own path to the console converts the bytes again on the way.
bool writetext(FILE *stream, const std::string &text);

// Stopping a run on request: Ctrl-C, Ctrl-Break or closing the console on Windows; SIGINT,
// SIGTERM or SIGHUP elsewhere. After catchstops, such a request no longer ends the process
// at once: stopasked turns true, the run ends after the file in hand, and endstopped then
// writes out what is buffered and ends the process as the request would have ended it.
void catchstops();
bool stopasked();
[[noreturn]] void endstopped();
