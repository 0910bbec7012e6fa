// The identity set: every identity remembered stays known however the table grows, on each
// volume apart, index 0 included, and nothing else is known.
#include "fileid/fileid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

BY_HANDLE_FILE_INFORMATION identity(DWORD volume, uint64_t index)
{
    BY_HANDLE_FILE_INFORMATION information{};
    information.dwVolumeSerialNumber = volume;
    information.nFileIndexHigh = DWORD(index >> 32);
    information.nFileIndexLow = DWORD(index);
    return information;
}

TEST(IdSet, KeepsEveryIdentityAsItGrows)
{
    // Consecutive inode numbers, as a fresh tree has, numbers past 32 bits, and numbers that
    // share their low bits: each table grows many times over.
    std::vector<uint64_t> indexes;
    for (uint64_t i = 1; i <= 3000; ++i)
        indexes.push_back(i);
    for (uint64_t i = 0; i < 1000; ++i)
        indexes.push_back((i + 1) << 40 | 12345);
    for (uint64_t i = 0; i < 1000; ++i)
        indexes.push_back(0xFFFFFFFF00000000u + i * 4096);

    IdSet set;
    for (DWORD volume : {7u, 0x80000001u})
        for (uint64_t index : indexes)
            ASSERT_TRUE(rememberid(set, identity(volume, index))) << volume << " " << index;

    for (DWORD volume : {7u, 0x80000001u})
        for (uint64_t index : indexes) {
            EXPECT_TRUE(knownid(set, identity(volume, index))) << volume << " " << index;
            EXPECT_FALSE(rememberid(set, identity(volume, index))) << volume << " " << index;
        }

    struct Unknown {
        DWORD volume;
        uint64_t index;
    } unknown[] = {
        {7, 3001},
        {7, 0},
        {0x80000001u, 0},
        {8, 1},
        {7, (1001ull << 40) | 12345},
        {7, 1ull << 40},
        {0x80000002u, 5},
        {7, 0xFFFFFFFF00000000u + 1000 * 4096},
        {6, 0xFFFFFFFF00000000u},
    };
    for (const Unknown &u : unknown)
        EXPECT_FALSE(knownid(set, identity(u.volume, u.index))) << u.volume << " " << u.index;
}

TEST(IdSet, EveryBitOfAnIndexCounts)
{
    // 64-bit file indexes that differ in one bit only, the top one and the lowest of each
    // half among them: each is an identity of its own.
    IdSet set;
    const uint64_t base = 0x7FFFFFFF00000005u;
    ASSERT_TRUE(rememberid(set, identity(3, base)));
    for (int bit = 0; bit < 64; ++bit) {
        uint64_t other = base ^ (uint64_t(1) << bit);
        if (other == 0)
            continue;
        EXPECT_FALSE(knownid(set, identity(3, other))) << bit;
    }
}

TEST(IdSet, IdentitiesThatShareASlotAreEachKept)
{
    // Indexes that the first table places in one slot (its Fibonacci hash, the top bits of
    // index * 2^64/phi): a run of collisions fills the table up to where it grows, and a
    // probe that passed over any slot would leave some out or never end.
    std::vector<uint64_t> colliding;
    for (uint64_t index = 1; colliding.size() < 60; ++index)
        if (((index * 0x9E3779B97F4A7C15u) >> 20 & 63) == 1)
            colliding.push_back(index);
    IdSet set;
    for (uint64_t index : colliding)
        ASSERT_TRUE(rememberid(set, identity(4, index))) << index;
    for (uint64_t index : colliding)
        EXPECT_TRUE(knownid(set, identity(4, index))) << index;
    EXPECT_FALSE(knownid(set, identity(4, colliding.back() + 1)));
}

TEST(IdSet, IndexZeroIsAnIdentityLikeAnyOther)
{
    // The tables mark a free slot with 0: the index 0 is kept apart, per volume.
    IdSet set;
    EXPECT_FALSE(knownid(set, identity(1, 0)));
    EXPECT_TRUE(rememberid(set, identity(1, 0)));
    EXPECT_TRUE(knownid(set, identity(1, 0)));
    EXPECT_FALSE(knownid(set, identity(2, 0)));
    EXPECT_FALSE(rememberid(set, identity(1, 0)));
    for (uint64_t i = 1; i < 500; ++i)
        rememberid(set, identity(1, i));
    EXPECT_TRUE(knownid(set, identity(1, 0)));
    EXPECT_TRUE(rememberid(set, identity(2, 0)));
    // A volume whose table holds others, but not 0.
    EXPECT_TRUE(rememberid(set, identity(3, 5)));
    EXPECT_FALSE(knownid(set, identity(3, 0)));
}

} // namespace
