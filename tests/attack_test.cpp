// The attack tests against the rules of the figures.
#include <cstdlib>
#include <random>

#include "board_fixture.h"
#include "search/attack.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    bool (*check)(int, int);
    const Reach& reach;
    // Whether a figure on (r, c) attacks the other cell (row, column).
    bool (*attacks)(int r, int c, int row, int column);
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const Kind kinds[] = {
    {"queen", check_queen, queen_reach,
     [](int r, int c, int row, int column) {
         return row == r || column == c || row - column == r - c || row + column == r + c;
     }},
    {"rook", check_rook, rook_reach, [](int r, int c, int row, int column) { return row == r || column == c; }},
    {"bishop", check_bishop, bishop_reach,
     [](int r, int c, int row, int column) { return row - column == r - c || row + column == r + c; }},
    {"knight", check_knight, knight_reach,
     [](int r, int c, int row, int column) {
         const int dr = std::abs(row - r), dc = std::abs(column - c);
         return (dr == 1 && dc == 2) || (dr == 2 && dc == 1);
     }},
    {"king", check_king, king_reach,
     [](int r, int c, int row, int column) { return std::abs(row - r) <= 1 && std::abs(column - c) <= 1; }},
};

class AttackTest : public ::testing::TestWithParam<Kind> {};

TEST_P(AttackTest, EmptyBoardAllowsEveryCell) {
    new_board(6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_TRUE(GetParam().check(r, c)) << r << "," << c;
}

// One figure at (r, c): every other cell is refused exactly where the figure
// attacks it. Sides 6 and 130 (three words a row) with figures at the edges.
TEST_P(AttackTest, OneFigureRefusesExactlyTheCellsItAttacks) {
    const Kind& kind = GetParam();
    for (const int side : {6, 130}) {
        for (const auto& [r, c] : {std::pair{0, 0}, {2, 3}, {side - 1, side - 1}, {side - 1, 0}, {3, side - 2}}) {
            new_board(side);
            place(r, c);
            for (int row = 0; row < side; ++row)
                for (int column = 0; column < side; ++column) {
                    if (row == r && column == c) continue;
                    EXPECT_EQ(kind.check(row, column), !kind.attacks(r, c, row, column))
                        << kind.name << " side " << side << " figure " << r << "," << c << " cell " << row << ","
                        << column;
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AttackTest, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AttackTest, TestedCellCountsForQueenRookAndKingOnly) {
    new_board(6);
    place(2, 3);
    EXPECT_FALSE(check_queen(2, 3));
    EXPECT_FALSE(check_rook(2, 3));
    EXPECT_FALSE(check_king(2, 3));
    EXPECT_TRUE(check_bishop(2, 3));
    EXPECT_TRUE(check_knight(2, 3));
    place(4, 5);  // on the bishop's diagonal
    EXPECT_FALSE(check_bishop(2, 3));
}

TEST(AttackTest, KnightOnSideTwoAllowsEveryCellWhateverStands) {
    new_board(2);
    place(0, 0);
    place(1, 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_TRUE(check_knight(r, c));
}

TEST(AttackTest, KingOnLastRowSeesTheCellToItsRight) {
    new_board(4);
    place(3, 2);
    EXPECT_FALSE(check_king(3, 1));
    EXPECT_TRUE(check_king(3, 0));
    new_board(4);
    place(2, 0);
    EXPECT_TRUE(check_king(0, 3));  // nothing read off the board's right edge
}

// Random boards with many figures, sides across word boundaries: every
// test answers as the rules say, read figure by figure. A figure on the
// tested cell itself counts against it for queens, rooks and kings only.
TEST(AttackTest, RandomBoardsAgreeWithTheRules) {
    std::mt19937 random(7);
    for (const int side : {2, 6, 8, 64, 66, 130}) {
        for (int trial = 0; trial < 4; ++trial) {
            new_board(side);
            std::bernoulli_distribution occupied((0.01 + 0.04 * trial) * (side > 64 ? 0.3 : 1.0));
            std::vector<std::pair<int, int>> figures;
            for (int r = 0; r < side; ++r)
                for (int c = 0; c < side; ++c)
                    if (occupied(random)) {
                        place(r, c);
                        figures.emplace_back(r, c);
                    }
            for (const Kind& kind : kinds) {
                const bool reads_own =
                    kind.check == check_queen || kind.check == check_rook || kind.check == check_king;
                for (int row = 0; row < side; ++row)
                    for (int column = 0; column < side; ++column) {
                        bool attacked = false;
                        for (const auto& [r, c] : figures)
                            if (r == row && c == column ? reads_own : kind.attacks(r, c, row, column)) attacked = true;
                        ASSERT_EQ(kind.check(row, column), !attacked)
                            << kind.name << " side " << side << " cell " << row << "," << column;
                    }
            }
        }
    }
}

}  // namespace
}  // namespace chess::testing
