// Names printed as they are: UTF-8 on the console while the program runs, and each line to
// a console as UTF-16.
#include "platform/platform.h"

#include <cstdlib>
#include <io.h>

static UINT previous = 0;

static void restore()
{
    SetConsoleOutputCP(previous);
}

void utf8console()
{
    // Redirected output is the UTF-8 bytes themselves; only a console needs its code page.
    DWORD mode = 0;
    bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                   GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
    if (!console)
        return;
    previous = GetConsoleOutputCP();
    if (previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restore);
}

// The console that stream writes to, or nullptr when it is redirected.
static HANDLE consoleof(FILE *stream)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Redirected, each line goes to the file or pipe at once, in one WriteFile: nothing waits in
// the C runtime's buffer for a kill to lose.
static bool writeall(HANDLE handle, const std::string &bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + at, DWORD(bytes.size() - at), &written, nullptr) ||
            written == 0)
            return false;
        at += written;
    }
    return true;
}

bool writetext(FILE *stream, const std::string &text)
{
    // What the C runtime holds for the stream goes first, so that the order stays.
    std::fflush(stream);
    // Line ends as the C runtime would write them, CR LF.
    std::string lines;
    for (char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    HANDLE console = consoleof(stream);
    if (console == nullptr)
        return writeall(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), lines);
    int units = MultiByteToWideChar(CP_UTF8, 0, lines.data(), int(lines.size()), nullptr, 0);
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, lines.data(), int(lines.size()), wide.data(), units);
    for (size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, DWORD(wide.size() - at), &written, nullptr) ||
            written == 0)
            return false;
        at += written;
    }
    return true;
}
