// Files and directories by what they are, whatever name reaches them: the identity sets that
// the walk keeps of the directories it walked and the linked files it shifted.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

// A set of identities: volume and file index. A walk of a million files remembers ten
// thousand directories, so each costs a few bytes: per volume, an open-addressed table of
// 64-bit file indexes.
struct IdTable {
    DWORD volume;
    std::vector<uint64_t> slots; // 0 marks a free slot
    size_t count;
    bool haszero; // index 0 is kept apart from the free slots
};
using IdSet = std::vector<IdTable>;

// Whether the set holds the file that information describes.
bool knownid(const IdSet &set, const BY_HANDLE_FILE_INFORMATION &information);

// Adds the file to the set; false when it was there already.
bool rememberid(IdSet &set, const BY_HANDLE_FILE_INFORMATION &information);
