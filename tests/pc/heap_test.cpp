// The heap's capacity.
#include "config.h"
#include "pc/heap.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

class HeapTest : public PcTest {};

TEST_F(HeapTest, AllocationsFailExactlyWhenTheyNoLongerFit) {
    Restart("PIXKIT_MEMORY", "1000");
    EXPECT_EQ(pc_heap_available(), 1000u);
    void *a = pc_malloc(600);
    ASSERT_NE(a, nullptr);
    // With 600 bytes taken, 400 are left: 401 fails by a single byte, and the failed request uses
    // nothing up, since 400 then fits exactly.
    EXPECT_EQ(pc_malloc(401), nullptr);
    void *b = pc_malloc(400);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pc_heap_available(), 0u);
    EXPECT_EQ(pc_malloc(1), nullptr);
    pc_free(a);
    EXPECT_EQ(pc_heap_available(), 600u);
    // The freed space can be used again while b is still held.
    void *c = pc_malloc(600);
    ASSERT_NE(c, nullptr);
    std::memset(c, 0xAB, 600); // the whole block is usable
    std::memset(b, 0xCD, 400);
    pc_free(b);
    pc_free(c);
    pc_free(nullptr);
    EXPECT_EQ(pc_heap_available(), 1000u);
    EXPECT_EQ(pc_malloc(0), nullptr); // a request for nothing fails
}

TEST_F(HeapTest, RowsOfAScreenBufferUpToTheCapacity) {
    // Room for the row table and 200 rows of 640 bytes: the 201st fails.
    Restart("PIXKIT_MEMORY", std::to_string(480 * sizeof(void *) + 200 * 640));
    void **table = static_cast<void **>(pc_malloc(480 * sizeof(void *)));
    ASSERT_NE(table, nullptr);
    int rows = 0;
    while (rows < 480 && (table[rows] = pc_malloc(640)) != nullptr) ++rows;
    // The capacity leaves no room for anything but the row table and 200 rows, so blocks count
    // with the size asked for and no overhead is charged.
    EXPECT_EQ(rows, 200);
    // The row pointers are stored in the table, so the rows go first.
    for (int i = 0; i < rows; ++i) pc_free(table[i]);
    pc_free(table);
}

TEST_F(HeapTest, TheDefaultIsOneGibibyte) { EXPECT_EQ(pc_heap_available(), size_t{1} << 30); }

TEST(ByteCount, SuffixesArePowersOf1024) {
    // 8589934592G is 2^33 * 2^30 = 2^63 and is accepted. One G more is refused although it would
    // still fit in 64 unsigned bits, so the limit lies below what the type can hold.
    struct Case {
        const char *text;
        std::optional<uint64_t> bytes;
    } cases[] = {{"0", 0},           {"1000", 1000},      {"4K", 4096},          {"4k", 4096},
                 {"3M", 3u << 20},   {"2G", uint64_t{2} << 30}, {"8589934592G", uint64_t{1} << 63},
                 {"", std::nullopt}, {"K", std::nullopt}, {"12X", std::nullopt}, {"1.5G", std::nullopt},
                 {"-1", std::nullopt}, {"1KB", std::nullopt}, {" 1", std::nullopt},
                 {"8589934593G", std::nullopt}, {"99999999999999999999", std::nullopt},
                 // Numbers whose last digit would wrap past 64 bits (to 4 and to 0).
                 {"18446744073709551620", std::nullopt}, {"92233720368547758080", std::nullopt}};
    // Comparing optionals keeps a valid count of 0 apart from a refused text.
    for (const Case &c : cases) EXPECT_EQ(ParseByteCount(c.text), c.bytes) << c.text;
}

} // namespace
} // namespace pc::test
