// Which files lie on a network share, as Windows tells it from the path that reaches them: a
// UNC path (\\server\share\..., \\?\UNC\server\share\...) always goes through the network
// redirector, and a path on a drive lies on a share where GetDriveType calls the drive
// remote (a drive letter mapped to a share). A path without a drive lies where the current
// directory does, which may itself be a share.
#include "platform/platform.h"

namespace
{

bool separator(char c)
{
    return c == '\\' || c == '/';
}

bool driveletter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Each drive is asked once in a run, and only the walk's thread asks.
bool remotedrive(char letter)
{
    static UINT types[26]; // DRIVE_UNKNOWN (0) until asked
    UINT &type = types[(letter | 0x20) - 'a'];
    if (type == DRIVE_UNKNOWN) {
        const char root[] = {letter, ':', '\\', '\0'};
        type = GetDriveTypeA(root);
    }
    return type == DRIVE_REMOTE;
}

enum class Place { share, localdevice, drive, current };

// Where path starts: on a share, on a local device named as such (\\.\, \\?\Volume{...}),
// on the drive its first byte names, or where the current directory lies.
Place placeof(const std::string &path, char &drive)
{
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        if (path.size() < 4 || (path[2] != '?' && path[2] != '.') || !separator(path[3]))
            return Place::share;
        std::string rest = path.substr(4); // after \\?\ or \\.\ .
        if (rest.size() >= 4 && (rest[0] | 0x20) == 'u' && (rest[1] | 0x20) == 'n' &&
            (rest[2] | 0x20) == 'c' && separator(rest[3]))
            return Place::share;
        if (rest.size() >= 2 && rest[1] == ':' && driveletter(rest[0])) {
            drive = rest[0];
            return Place::drive;
        }
        return Place::localdevice;
    }
    if (path.size() >= 2 && path[1] == ':' && driveletter(path[0])) {
        drive = path[0];
        return Place::drive;
    }
    return Place::current;
}

bool remotepath(const std::string &path);

// The current directory does not change in a run: it is asked once.
bool currentremote()
{
    static const bool remote = [] {
        DWORD length = GetCurrentDirectoryA(0, nullptr);
        std::string current(length, '\0');
        length = length == 0 ? 0 : GetCurrentDirectoryA(length, current.data());
        current.resize(length < current.size() ? length : 0);
        // An absolute path: it never leads back here.
        return !current.empty() && remotepath(current);
    }();
    return remote;
}

bool remotepath(const std::string &path)
{
    char drive = 0;
    switch (placeof(path, drive)) {
    case Place::share:
        return true;
    case Place::localdevice:
        return false;
    case Place::drive:
        return remotedrive(drive);
    case Place::current:
        break;
    }
    return currentremote();
}

} // namespace

bool remotefile(HANDLE, const std::string &path)
{
    return remotepath(path);
}
