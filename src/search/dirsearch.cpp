#include "search/search.h"

#include <cstring>

static constexpr DWORD filterset =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

int dirfirst(std::string pattern, DirSearch &search, DWORD mask)
{
    search.pattern = std::move(pattern);
    search.mask = mask;
    search.handle = nullptr;
    search.failed = false;
    return dirnext(search);
}

// The listing ended: for want of entries, or on an error, which is kept.
static int ended(DirSearch &search)
{
    search.failed = !nothingthere();
    if (search.failed)
        search.reason = systemerror();
    return 1;
}

int dirnext(DirSearch &search)
{
    WIN32_FIND_DATAA entry;
    for (;;) {
        if (search.handle == nullptr) {
            HANDLE handle = FindFirstFileA(search.pattern.c_str(), &entry);
            if (handle == INVALID_HANDLE_VALUE)
                return ended(search);
            search.handle = handle;
        } else if (!FindNextFileA(search.handle, &entry)) {
            return ended(search);
        }
        DWORD bits = entry.dwFileAttributes;
        if ((bits & filterset) != 0 && (bits & search.mask & filterset) == 0)
            continue;
        // A name that fills the record may have been cut short to fit, at a character of up
        // to four bytes (Windows' ANSI record holds 259 bytes; 90 CJK characters take 270 in
        // UTF-8). Cut, it names another file or none: such an entry is passed over.
        size_t length = std::strlen(entry.cFileName);
        if (length + 4 >= sizeof entry.cFileName)
            continue;
        search.attrib = bits;
        search.name.assign(entry.cFileName, length);
        return 0;
    }
}

void dirclose(DirSearch &search)
{
    if (search.handle != nullptr)
        FindClose(search.handle);
    search.handle = nullptr;
}
