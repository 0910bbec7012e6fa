#include "platform/platform.h"

// A terminal here takes the bytes of a name as they are.
void utf8console()
{
}

bool writetext(FILE *stream, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
