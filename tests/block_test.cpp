// The text of a result block, byte for byte.
#include <random>
#include <string>

#include "board/block.h"
#include "board_fixture.h"

namespace chess::testing {
namespace {

const std::string equals = std::string(42, '=') + "\n";
const std::string hyphens = std::string(42, '-') + "\n";

// The block the searches keep for the current board, numbered `number`.
std::string kept(std::uint64_t number) { return std::string(position.block.numbered(number)); }

// The block of the current board written afresh.
std::string fresh(std::string_view occupied, std::uint64_t number) {
    return format_block(
        SIZE, [](int r, int c) { return position.holds(r, c); }, occupied, number);
}

TEST(BlockTest, WorkedExampleIs194Bytes) {
    new_board(4);
    for (const auto& [r, c] : {std::pair{0, 1}, {1, 3}, {2, 0}, {3, 2}}) place(r, c);
    const std::string expected = equals + " 0  +  0  0 \n" + " 0  0  0  + \n" + " +  0  0  0 \n" + " 0  0  +  0 \n" +
                                 hyphens + "Result \xE2\x84\x96 1\n" + equals;
    EXPECT_EQ(kept(1), expected);
    EXPECT_EQ(fresh(" + ", 1), expected);
    EXPECT_EQ(expected.size(), 194U);
}

TEST(BlockTest, SideZeroHasFourLines) {
    new_board(0);
    EXPECT_EQ(kept(1), equals + hyphens + "Result \xE2\x84\x96 1\n" + equals);
    EXPECT_EQ(fresh(" + ", 1), kept(1));
}

TEST(BlockTest, NumberGrowsByADigitAndNothingElseChanges) {
    new_board(2);
    place(1, 0);
    const std::string rows = " 0  0 \n +  0 \n";
    EXPECT_EQ(kept(9), equals + rows + hyphens + "Result \xE2\x84\x96 9\n" + equals);
    EXPECT_EQ(kept(10), equals + rows + hyphens + "Result \xE2\x84\x96 10\n" + equals);
    EXPECT_EQ(kept(18446744073709551615ULL),
              equals + rows + hyphens + "Result \xE2\x84\x96 18446744073709551615\n" + equals);
}

TEST(BlockTest, SeparatorsStay42WideAsRowsGrow) {
    for (const int side : {14, 16}) {
        new_board(side);
        const std::string text = kept(1);
        EXPECT_EQ(text.substr(0, 43), equals);
        EXPECT_EQ(text.find('\n', 43) - 43, static_cast<std::size_t>(3 * side));
        EXPECT_EQ(text.size(), 141 + 1 + static_cast<std::size_t>(side * (3 * side + 1)));
    }
}

TEST(BlockTest, OtherOccupiedTextShowsUnchanged) {
    new_board(2);
    place(0, 1);
    EXPECT_EQ(fresh("#", 1), equals + " 0 #\n 0  0 \n" + hyphens + "Result \xE2\x84\x96 1\n" + equals);
    EXPECT_EQ(fresh("[K]", 2), equals + " 0 [K]\n 0  0 \n" + hyphens + "Result \xE2\x84\x96 2\n" + equals);
}

// The block is kept from one result to the next as figures come and go;
// after any sequence of changes it must read as if written afresh.
TEST(BlockTest, PatchedBlockMatchesAFreshOne) {
    std::mt19937 random(3);
    for (const int side : {5, 70}) {
        new_board(side);
        std::uniform_int_distribution<int> cell(0, side - 1);
        for (std::uint64_t number = 1; number <= 40; ++number) {
            for (int change = 0; change < 5; ++change) {
                const int r = cell(random), c = cell(random);
                if (chess_board[r][c] != 0)
                    remove(r, c);
                else
                    place(r, c);
            }
            ASSERT_EQ(kept(number), fresh(" + ", number)) << "result " << number;
        }
    }
}

}  // namespace
}  // namespace chess::testing
