/*
 * Checks `Vec`, its capacity rounding and `heap_sort` by running short sequences of operations and
 * comparing the results with values worked out separately. The typed tests run once with `int` and
 * once with `std::string`, and `make` turns an index into an element of either type, so one test
 * body covers both. Much of the effort goes into arguments that refer to the array being changed,
 * where old elements are still needed while storage is replaced or shifted. The tests share no
 * state.
 */
#include "syntax/vec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Both ways an array grows: by copying bytes (trivially copyable elements)
// and by moving elements one by one.
template <typename T>
class VecGrowth : public ::testing::Test {};

template <typename T>
T make(int i);
template <>
int make<int>(int i) {
    return i;
}
template <>
std::string make<std::string>(int i) {
    return "element number " + std::to_string(i);  // too long for the string's own buffer
}

using ElementTypes = ::testing::Types<int, std::string>;
TYPED_TEST_SUITE(VecGrowth, ElementTypes);

TYPED_TEST(VecGrowth, ArgumentsThatAreElementsSurviveGrowth) {
    Vec<TypeParam> v{make<TypeParam>(0)};
    for (int i = 0; i < 100; ++i) {
        // The argument refers into `v` itself, so the new element must be built before the old
        // block is released. Each round adds two elements, which gives 1 + 2 * 100 = 201.
        v.push_back(v[0]);
        v.emplace_back(v.back());
    }
    ASSERT_EQ(v.size(), 201u);
    for (const TypeParam& x : v) EXPECT_EQ(x, make<TypeParam>(0));

    Vec<TypeParam> w{make<TypeParam>(1), make<TypeParam>(2)};
    w.resize(50, w[1]);
    EXPECT_EQ(w[49], make<TypeParam>(2));
    // The fill value sits in the first slot to be overwritten, so its value from before the call
    // has to survive the whole fill.
    w.assign(70, w[0]);
    EXPECT_EQ(w.size(), 70u);
    EXPECT_EQ(w[69], make<TypeParam>(1));
}

TYPED_TEST(VecGrowth, RangesFromTheArrayItself) {
    Vec<TypeParam> v;
    for (int i = 0; i < 3; ++i) v.push_back(make<TypeParam>(i));
    // At the end, with and without growth.
    for (int round = 0; round < 6; ++round) v.insert(v.end(), v.begin(), v.end());
    // Each round doubles the array: 3 elements become 3 * 64 = 192 after six.
    ASSERT_EQ(v.size(), 3u << 6);
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], make<TypeParam>(static_cast<int>(i % 3)));

    // Inside.
    Vec<TypeParam> w{make<TypeParam>(0), make<TypeParam>(1), make<TypeParam>(2)};
    // The source range straddles the insertion point, so making room moves elements 1 and 2 while
    // they are still to be copied.
    w.insert(w.begin() + 1, w.begin(), w.end());
    Vec<TypeParam> expected{make<TypeParam>(0), make<TypeParam>(0), make<TypeParam>(1),
                            make<TypeParam>(2), make<TypeParam>(1), make<TypeParam>(2)};
    EXPECT_EQ(w, expected);
    w.insert(w.begin(), w[5]);
    EXPECT_EQ(w.front(), make<TypeParam>(2));
    EXPECT_EQ(w.size(), 7u);
}

TYPED_TEST(VecGrowth, EraseResizeCopyMove) {
    Vec<TypeParam> v;
    for (int i = 0; i < 10; ++i) v.push_back(make<TypeParam>(i));
    TypeParam* at = v.erase(v.begin() + 2, v.begin() + 5);
    EXPECT_EQ(*at, make<TypeParam>(5));
    v.erase(v.end() - 1);
    Vec<TypeParam> expected{make<TypeParam>(0), make<TypeParam>(1), make<TypeParam>(5),
                            make<TypeParam>(6), make<TypeParam>(7), make<TypeParam>(8)};
    EXPECT_EQ(v, expected);

    Vec<TypeParam> copy(v);
    Vec<TypeParam> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved, v);
    copy = moved;
    moved = std::move(v);
    EXPECT_EQ(copy, moved);
    Vec<TypeParam>& same = copy;
    copy = same;
    EXPECT_EQ(copy, moved);

    copy.resize(2);
    EXPECT_EQ(copy.size(), 2u);
    copy.resize(4);
    // Slot 3 held element 6 before the shrink to 2; growing again must give a fresh default value,
    // not that leftover.
    EXPECT_EQ(copy[3], TypeParam());
    copy.pop_back();
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_NE(copy, moved);
}

TEST(Vec, FaultsAreExceptionsNotCorruption) {
    Vec<int> v{1, 2, 3};
    EXPECT_EQ(v.at(2), 3);
    EXPECT_THROW(v.at(3), std::out_of_range);
    // The element count fits in `size_t` but the byte count does not, so an unchecked product
    // would wrap around.
    EXPECT_THROW(v.reserve(SIZE_MAX / 2), std::bad_alloc);
    EXPECT_THROW(Vec<std::uint64_t>().reserve(SIZE_MAX / 4), std::bad_alloc);
    EXPECT_EQ(v.size(), 3u);
}

// A block is freed by the capacity that fills it, so that capacity must
// fall in the size class the block was taken from, for every element size.
TEST(Vec, CapacitiesFallInTheirBlocksSizeClass) {
    for (std::size_t elem : {1u, 3u, 24u, 40u, 48u, 100u, 4000u, 70000u}) {
        for (std::size_t need = 1; need < 3000; need += 7) {
            std::size_t cap = vec_capacity(0, need, elem);
            ASSERT_GE(cap, need);
            ASSERT_EQ(vec_block_bytes(cap * elem), vec_block_bytes(need * elem)) << elem << " " << need;
            ASSERT_LE(cap * elem, vec_block_bytes(need * elem));
        }
    }
}

TEST(HeapSort, SortsEveryShape) {
    std::vector<std::vector<int>> cases = {
        {}, {1}, {2, 1}, {1, 2, 3}, {3, 2, 1}, {5, 1, 5, 1, 5}, {7, 7, 7, 7}, {9, -3, 4, 0, 12, -3, 8, 1, 1, 6, 2},
    };
    std::vector<int> long_case;
    for (int i = 0; i < 1000; ++i) long_case.push_back((i * 7919) % 1009 - 500);
    // Since 1009 is prime and does not divide 7919, the 1000 values are distinct and lie between
    // -500 and 508; the first three are -500, 356 and 203.
    cases.push_back(long_case);
    for (std::vector<int> c : cases) {
        std::vector<int> expected = c;
        std::sort(expected.begin(), expected.end());
        heap_sort(c.data(), c.data() + c.size(), [](int a, int b) { return a < b; });
        EXPECT_EQ(c, expected);
    }
}

}  // namespace
}  // namespace tavrin
