// The reader's walk over an object's properties at its edges: a last property that ends
// exactly where the object does, padded or not, is read; one byte short of it is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <lv2/atom/atom.h>

#include "lv2/shared/AtomReader.h"

namespace {

constexpr LV2_URID IntType = 7, KeyA = 11, KeyB = 12;

// An object of two int properties, A then B, whose atom size is Size (B's end is 8 + 2 x 20
// less the padding after it).
std::vector<uint64_t> Object(uint32_t Size) {
    std::vector<uint64_t> Words(16, 0);
    auto *o = reinterpret_cast<LV2_Atom_Object *>(Words.data());
    o->atom = {Size, 1};
    o->body = {0, 2};
    auto *p = reinterpret_cast<uint8_t *>(o + 1);
    for (const auto &[Key, Value] : {std::pair<LV2_URID, int32_t>{KeyA, 5}, {KeyB, 6}}) {
        auto *Property = reinterpret_cast<LV2_Atom_Property_Body *>(p);
        *Property = {Key, 0, {sizeof(int32_t), IntType}};
        std::memcpy(Property + 1, &Value, sizeof Value);
        p += 24;  // 20 bytes, padded to 8
    }
    return Words;
}

}  // namespace

TEST(AtomReader, ALastPropertyThatFillsItsObjectExactlyIsRead) {
    struct Case {
        uint32_t Size;
        bool Read;
    } Cases[] = {{8 + 24 + 20, true}, {8 + 24 + 24, true}, {8 + 24 + 19, false}, {8 + 24 + 16, false}};
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.Size);
        const std::vector<uint64_t> Words = Object(c.Size);
        const LV2_Atom *A, *B;
        AtomReader::Get(reinterpret_cast<const LV2_Atom_Object *>(Words.data()), {{KeyA, &A}, {KeyB, &B}});
        ASSERT_NE(A, nullptr);
        ASSERT_EQ(B != nullptr, c.Read);
        if (c.Read) EXPECT_EQ(*reinterpret_cast<const int32_t *>(B + 1), 6);
    }
}
