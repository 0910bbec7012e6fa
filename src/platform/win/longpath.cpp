// Paths of any length. Windows' ANSI file calls take a path of at most MAX_PATH (260)
// characters, whatever the registry says of long paths where no administrator has set it. A
// longer path goes to the wide call in its extended-length form, \\?\C:\... or
// \\?\UNC\server\share\..., converted from the program's code page as the ANSI call
// converts it. The extended form is taken literally, so the path is first resolved as
// Windows resolves a short one (GetFullPathNameW): relative to the current directory, "."
// and "..", "/" as a separator, a drive-relative "C:name", dots and spaces at the end. A
// path that fits goes to the ANSI call as it is, so nothing changes for it. A listing that
// the wide call started goes on with FindNextFileA, which converts each name as above.
//
// This file sees the real calls: the platform header routes the logic's to these.
#include <windows.h>

#include <cstring>
#include <string>

namespace
{

// The code page the ANSI file calls convert paths with.
UINT filecodepage()
{
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

std::wstring widened(const char *text)
{
    int units = MultiByteToWideChar(filecodepage(), 0, text, -1, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(filecodepage(), 0, text, -1, wide.data(), units);
    wide.resize(size_t(units) - 1);
    return wide;
}

// The extended-length form of path, when it is longer than the ANSI calls take; an empty
// text when it fits them (or cannot be resolved: the ANSI call then says why).
std::wstring extended(const char *path)
{
    std::wstring wide = widened(path);
    if (wide.empty())
        return {};
    if (wide.rfind(L"\\\\?\\", 0) == 0) // extended already: literal
        return wide.size() < MAX_PATH ? std::wstring() : wide;
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return {};
    full.resize(length);
    if (full.size() < MAX_PATH && wide.size() < MAX_PATH)
        return {};
    if (full.rfind(L"\\\\", 0) == 0) // \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// A wide listing entry as the ANSI listing gives it: the names in the code page of the file
// calls, a name that does not fit cut short as the ANSI call cuts it (the search passes a
// name that fills the record over).
void narrowed(const WIN32_FIND_DATAW &wide, WIN32_FIND_DATAA &entry)
{
    entry.dwFileAttributes = wide.dwFileAttributes;
    entry.ftCreationTime = wide.ftCreationTime;
    entry.ftLastAccessTime = wide.ftLastAccessTime;
    entry.ftLastWriteTime = wide.ftLastWriteTime;
    entry.nFileSizeHigh = wide.nFileSizeHigh;
    entry.nFileSizeLow = wide.nFileSizeLow;
    entry.dwReserved0 = wide.dwReserved0;
    entry.dwReserved1 = wide.dwReserved1;
    auto copy = [](const wchar_t *from, char *to, size_t room) {
        int bytes = WideCharToMultiByte(filecodepage(), 0, from, -1, nullptr, 0, nullptr, nullptr);
        std::string text(bytes > 0 ? size_t(bytes) : 1, '\0');
        if (bytes > 0)
            WideCharToMultiByte(filecodepage(), 0, from, -1, text.data(), bytes, nullptr, nullptr);
        size_t length = std::strlen(text.c_str());
        if (length >= room)
            length = room - 1;
        std::memcpy(to, text.data(), length);
        to[length] = '\0';
    };
    copy(wide.cFileName, entry.cFileName, sizeof entry.cFileName);
    copy(wide.cAlternateFileName, entry.cAlternateFileName, sizeof entry.cAlternateFileName);
}

} // namespace

HANDLE longpathCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE templatefile)
{
    std::wstring wide = extended(path);
    if (wide.empty())
        return CreateFileA(path, access, share, security, disposition, flags, templatefile);
    return CreateFileW(wide.c_str(), access, share, security, disposition, flags, templatefile);
}

HANDLE longpathFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA entry)
{
    std::wstring wide = extended(pattern);
    if (wide.empty())
        return FindFirstFileA(pattern, entry);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
        narrowed(found, *entry);
    return search;
}
