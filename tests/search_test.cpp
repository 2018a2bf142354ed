// The searches as a table of result counts, like a perft table: any change
// in what a search finds shows up as one changed number, and any change in
// how much it walks to find them as another. Then the order of
// the first results, and the order and soundness of every result.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "board_fixture.h"
#include "search/search.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    SearchCounts (*place)(const Task&);
};
const Kind queens{"queen", place_queens}, rooks{"rook", place_rooks}, bishops{"bishop", place_bishops},
    kings{"king", place_kings}, knights{"knight", place_knights};

// The whole-board search of `kind` on a fresh board of side `side`.
SearchCounts search(const Kind& kind, int side, int amount, Collector& collector) {
    new_board(side);
    return kind.place(task_for(side, amount, collector));
}

struct CountCase {
    Kind figure;
    int side;
    int amount;
    long long results;
    long long levels;     // search levels entered: the search's signature
    long long first = 0;  // only the first results, so many, when not 0
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.amount << " " << c.figure.name << " on " << c.side << "x" << c.side;
}

struct Counts {
    long long results, levels;
};

std::string case_name(const ::testing::TestParamInfo<CountCase>& info) {
    const CountCase& c = info.param;
    return std::string(c.figure.name) + "_" + std::to_string(c.side) + "_" +
           (c.amount < 0 ? "minus" + std::to_string(-c.amount) : std::to_string(c.amount));
}

// Rows "side figure: {results, levels} for amounts first, first + 1, ...".
std::vector<CountCase> rows(Kind figure, int side, int first, std::vector<Counts> counts) {
    std::vector<CountCase> cases;
    for (std::size_t i = 0; i < counts.size(); ++i)
        cases.push_back({figure, side, first + static_cast<int>(i), counts[i].results, counts[i].levels});
    return cases;
}

// A row for the first `first` results of a long case, with the levels
// entered up to the last of them.
std::vector<CountCase> first_of(Kind figure, int side, int amount, long long first, long long levels) {
    return {{figure, side, amount, first, levels, first}};
}

std::vector<CountCase> count_table() {
    std::vector<std::vector<CountCase>> parts = {
        rows(queens, 2, 1, {{4, 2}, {0, 1}}),
        rows(rooks, 2, 1, {{4, 2}, {2, 3}}),
        rows(queens, 4, -1, {{0, 4}, {0, 4}, {16, 4}, {44, 27}, {24, 36}, {2, 11}, {0, 0}}),
        rows(rooks, 4, 0, {{0, 4}, {16, 4}, {72, 27}, {96, 62}, {24, 41}, {0, 0}}),
        rows(queens, 6, 1, {{36, 6}, {340, 95}, {1024, 494}, {982, 891}, {248, 512}, {4, 83}, {0, 0}}),
        rows(rooks, 6, 1, {{36, 6}, {450, 95}, {2400, 664}, {5400, 2139}, {4320, 2900}, {720, 1237}}),
        rows(queens, 8, 1,
             {{64, 8},
              {1288, 231},
              {10320, 2666},
              {34568, 13565},
              {46736, 30476},
              {22708, 27737},
              {3192, 9234},
              {92, 1073},
              {0, 0}}),
        rows(rooks, 8, 1,
             {{64, 8},
              {1568, 231},
              {18816, 3310},
              {117600, 25605},
              {376320, 107044},
              {564480, 229091},
              {322560, 220330},
              {40320, 69281},
              {0, 0}}),
        rows(queens, 12, 12, {{14200, 383109}}),
        rows(rooks, 10, 10, {{3628800, 6235301}}),
        rows(bishops, 2, -1, {{0, 0}, {0, 0}, {4, 3}, {4, 5}, {0, 0}}),
        rows(bishops, 4, 1, {{16, 7}, {92, 51}, {232, 185}, {260, 310}, {112, 215}, {16, 55}, {0, 0}}),
        rows(bishops, 6, 1,
             {{36, 11},
              {520, 185},
              {3896, 1827},
              {16428, 10288},
              {39680, 33389},
              {53744, 61357},
              {38368, 60439},
              {12944, 28814},
              {1600, 5247},
              {64, 351},
              {0, 0}}),
        rows(bishops, 8, 14, {{256, 1919}, {0, 0}}),
        rows(bishops, 10, 17, {{246784, 1404671}}),
        rows(bishops, 10, 18, {{1024, 9727}}),
        rows(kings, 2, -1, {{0, 1}, {1, 1}, {4, 5}, {0, 1}}),
        rows(kings, 4, 0, {{1, 1}, {16, 17}, {78, 94}, {140, 212}, {79, 182}, {0, 1}}),
        rows(kings, 6, 0,
             {{1, 1},
              {36, 37},
              {520, 556},
              {3920, 4441},
              {16834, 20749},
              {42368, 58824},
              {62266, 101314},
              {51504, 102350},
              {21792, 55186},
              {3600, 12185},
              {0, 1}}),
        rows(kings, 8, 16, {{281571, 1270258}, {0, 1}}),
        // The first results of a long case, where the walk is densest.
        first_of(kings, 10, 25, 100000, 519800),
        rows(knights, 2, -1, {{0, 1}, {1, 1}, {4, 5}, {6, 10}, {4, 10}, {1, 5}, {0, 1}}),
        rows(knights, 4, 0,
             {{1, 1}, {16, 17}, {96, 112}, {276, 374}, {412, 712}, {340, 858}, {170, 465}, {48, 188}, {6, 43}, {0, 1}}),
        rows(knights, 6, 0,
             {{1, 1},
              {36, 37},
              {550, 586},
              {4752, 5304},
              {26133, 30945},
              {97580, 124484},
              {257318, 360582},
              {491140, 775645},
              {688946, 1270494},
              {716804, 1624036},
              {556274, 1629039},
              {323476, 1179521},
              {141969, 660520},
              {47684, 378419},
              {12488, 51235},
              {2560, 12705},
              {393, 2539},
              {40, 381},
              {2, 37},
              {0, 1}}),
        rows(knights, 8, 32, {{2, 65}, {0, 1}}),
        rows(knights, 10, 50, {{2, 101}}),
        // Near the most that fit, where only a bound that sees the knights
        // standing keeps the search short.
        rows(knights, 8, 26,
             {{2840224, 13668222}, {572432, 3181836}, {93840, 621296}, {12004, 98947}, {1122, 12331}, {68, 1125}}),
        rows(knights, 20, 199, {{404, 40617}, {2, 401}}),
        // Between a third and three quarters of what fits, where the walk
        // earns the room by its dead ends.
        first_of(knights, 20, 149, 1000, 18983),
        first_of(knights, 20, 150, 1000, 15970),
        first_of(knights, 24, 200, 1000, 12058),
        first_of(knights, 50, 900, 1000, 62031),
        first_of(knights, 100, 3600, 1000, 389095),
        first_of(knights, 66, 1500, 1000, 50448),
        rows(knights, 50, 1250, {{2, 2501}}),
        // Side 66: rows and masks wider than a word. Two figures: every pair
        // of cells (9,485,190) less the pairs that attack each other.
        rows(queens, 66, 2, {{9014720, 141635}}),
        rows(rooks, 66, 2, {{9202050, 141635}}),
        rows(bishops, 66, 2, {{9297860, 283205}}),
        rows(kings, 66, 2, {{9468160, 9472516}}),
        rows(knights, 66, 2, {{9468550, 9472906}}),
        // Side 66 at the most that fit, where a bound must see past one word.
        rows(knights, 66, 2178, {{2, 4357}}),
        first_of(kings, 66, 1089, 1000, 8191),
        first_of(bishops, 66, 130, 1000, 65057),
        // Side 0: only kings and knights make a call, and it holds the empty board.
        rows(queens, 0, 0, {{0, 0}, {0, 0}}),
        rows(rooks, 0, 0, {{0, 0}, {0, 0}}),
        rows(bishops, 0, 0, {{0, 0}, {0, 0}}),
        rows(kings, 0, 0, {{1, 1}, {0, 1}}),
        rows(knights, 0, 0, {{1, 1}, {0, 1}}),
    };
    std::vector<CountCase> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class CountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTest, FindsEveryPlacementAndLeavesTheBoardEmpty) {
    const CountCase& c = GetParam();
    Collector collector(0, c.first);
    const SearchCounts counts = search(c.figure, c.side, c.amount, collector);
    EXPECT_EQ(collector.count, c.results);
    EXPECT_EQ(counts.results, static_cast<std::uint64_t>(c.results));
    EXPECT_EQ(counts.levels, static_cast<std::uint64_t>(c.levels)) << "a bound changed what the search walks";
    EXPECT_TRUE(board_is_empty());
}

INSTANTIATE_TEST_SUITE_P(Table, CountTest, ::testing::ValuesIn(count_table()), case_name);

// The cases of the table whose every result is known.
std::vector<CountCase> whole_cases() {
    std::vector<CountCase> cases;
    for (const CountCase& c : count_table())
        if (c.first == 0) cases.push_back(c);
    return cases;
}

class ByClassesTest : public ::testing::TestWithParam<CountCase> {};

// A walk of first members only, each counted for every member of its class
// (search/classes.h), comes to the same count, walking no more levels.
TEST_P(ByClassesTest, ComesToTheSameCount) {
    const CountCase& c = GetParam();
    Collector collector(0);
    new_board(c.side);
    Task task = task_for(c.side, c.amount, collector);
    task.members = ClassMembers::weighed;
    const SearchCounts counts = c.figure.place(task);
    EXPECT_EQ(collector.count, c.results);
    EXPECT_LE(counts.levels, static_cast<std::uint64_t>(c.levels));
    EXPECT_TRUE(board_is_empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ByClassesTest, ::testing::ValuesIn(whole_cases()), case_name);

// Where a search's bound is exact, every level it walks leads to a result:
// for bishops at every amount, for knights from three quarters of what fits
// on (below that the open cells' matching is kept only once the walk has
// earned it with dead ends of its own). Levels that the bound ends at once
// do not count; levels walked with no result below them do.
struct ExactCase {
    Kind figure;
    int side;
    int first, last;  // amounts
};

TEST(CountTest, ExactBoundsWalkNoDeadEnd) {
    const ExactCase cases[] = {
        {bishops, 2, 1, 2}, {bishops, 4, 1, 6},   {bishops, 6, 1, 10},  {bishops, 8, 11, 14},  {knights, 2, 1, 4},
        {knights, 4, 6, 8}, {knights, 6, 14, 18}, {knights, 8, 28, 32}, {knights, 10, 50, 50}, {knights, 20, 199, 200},
    };
    for (const ExactCase& c : cases)
        for (int amount = c.first; amount <= c.last; ++amount) {
            Collector collector(0);
            const SearchCounts counts = search(c.figure, c.side, amount, collector);
            EXPECT_GT(counts.results, 0U) << amount << " " << c.figure.name << " on " << c.side;
            EXPECT_EQ(counts.barren, 0U) << amount << " " << c.figure.name << " on " << c.side;
        }
}

// Kings and knights at every amount: the levels entered before the first
// result, between two results and after the last stay within a polynomial
// of the cells (the first 20,000 results of each case are enough to show a
// walk that dives into a dead region).
TEST(CountTest, KingsAndKnightsAnswerAtPolynomialDelay) {
    constexpr long long first = 20'000;
    const auto limit = [](int side) { return 16ULL * static_cast<unsigned>(side * side) + 256; };
    for (const Kind& kind : {kings, knights})
        for (int side = 1; side <= 8; ++side)
            for (int amount = 0; amount <= side * side; ++amount) {
                Collector collector(0, first);
                const SearchCounts counts = search(kind, side, amount, collector);
                EXPECT_LE(counts.largest_gap, limit(side)) << amount << " " << kind.name << " on " << side;
            }
    const struct {
        int side, amount;
    } knight_cases[] = {{20, 149}, {20, 150}, {24, 200}, {50, 900}, {66, 1500}, {100, 3600}, {20, 199}, {50, 1250}};
    for (const auto& c : knight_cases) {
        Collector collector(0, 1'000);
        const SearchCounts counts = search(knights, c.side, c.amount, collector);
        EXPECT_GT(counts.results, 0U) << c.amount << " knight on " << c.side;
        EXPECT_LE(counts.largest_gap, limit(c.side)) << c.amount << " knight on " << c.side;
    }
}

struct OrderCase {
    Kind figure;
    int side;
    int amount;
    std::vector<Placement> first;  // the first results, cells in row-major order
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.amount << " " << c.figure.name << " on " << c.side << "x" << c.side;
}

class OrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, FirstResultsComeInOrder) {
    const OrderCase& c = GetParam();
    Collector collector;
    search(c.figure, c.side, c.amount, collector);
    ASSERT_GE(collector.placements.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i)
        EXPECT_EQ(collector.placements[i], c.first[i]) << "result " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrderTest,
    ::testing::Values(
        OrderCase{queens, 2, 1, {{{0, 0}}, {{0, 1}}, {{1, 0}}, {{1, 1}}}},
        OrderCase{rooks, 2, 2, {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}}},
        OrderCase{queens, 4, 4, {{{0, 1}, {1, 3}, {2, 0}, {3, 2}}, {{0, 2}, {1, 0}, {2, 3}, {3, 1}}}},
        OrderCase{bishops, 2, 1, {{{0, 0}}, {{1, 0}}, {{0, 1}}, {{1, 1}}}},
        OrderCase{bishops, 2, 2, {{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}}},
        OrderCase{kings, 2, 1, {{{0, 0}}, {{0, 1}}, {{1, 0}}, {{1, 1}}}},
        OrderCase{kings, 4, 4, {{{0, 0}, {0, 2}, {2, 0}, {2, 2}}, {{0, 0}, {0, 2}, {2, 0}, {2, 3}}}},
        OrderCase{
            knights,
            2,
            3,
            {{{0, 0}, {0, 1}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}, {{0, 1}, {1, 0}, {1, 1}}}},
        OrderCase{knights, 2, 4, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}}, OrderCase{kings, 0, 0, {{}}}),
    [](const auto& info) {
        return std::string(info.param.figure.name) + "_" + std::to_string(info.param.side) + "_" +
               std::to_string(info.param.amount);
    });

// Every result of a few mid-sized searches: no two figures attack each
// other, and the results rise strictly in the search's order, so none comes
// twice and none out of turn.
struct AllResults {
    Kind figure;
    bool (*attacks)(std::pair<int, int>, std::pair<int, int>);
    // The sort key of one figure: (row, column), or for bishops
    // (anti-diagonal, position from the largest row).
    std::pair<int, int> (*key)(std::pair<int, int>);
};

TEST(OrderTest, EveryResultIsSoundAndInOrder) {
    const auto same_line = [](std::pair<int, int> a, std::pair<int, int> b) {
        return a.first == b.first || a.second == b.second;
    };
    const auto same_diagonal = [](std::pair<int, int> a, std::pair<int, int> b) {
        return a.first - a.second == b.first - b.second || a.first + a.second == b.first + b.second;
    };
    const auto row_major = [](std::pair<int, int> cell) { return cell; };
    const AllResults cases[] = {
        {queens,
         [](auto a, auto b) {
             return a.first == b.first || a.second == b.second || a.first - a.second == b.first - b.second ||
                    a.first + a.second == b.first + b.second;
         },
         row_major},
        {rooks, same_line, row_major},
        {bishops, same_diagonal,
         [](std::pair<int, int> cell) {
             const int k = cell.first + cell.second;
             return std::pair{k, std::min(k, 5) - cell.first};
         }},
        {kings, [](auto a, auto b) { return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1; },
         row_major},
        {knights,
         [](auto a, auto b) {
             const int dr = std::abs(a.first - b.first), dc = std::abs(a.second - b.second);
             return (dr == 1 && dc == 2) || (dr == 2 && dc == 1);
         },
         row_major},
    };
    for (const AllResults& c : cases) {
        for (const int amount : {3, 4}) {
            Collector every_result(SIZE_MAX);
            search(c.figure, 6, amount, every_result);
            std::vector<std::vector<std::pair<int, int>>> keys;
            for (Placement p : every_result.placements) {
                ASSERT_EQ(p.size(), static_cast<std::size_t>(amount));
                for (std::size_t i = 0; i < p.size(); ++i)
                    for (std::size_t j = i + 1; j < p.size(); ++j) ASSERT_FALSE(c.attacks(p[i], p[j])) << c.figure.name;
                for (auto& cell : p) cell = c.key(cell);
                std::sort(p.begin(), p.end());
                keys.push_back(p);
            }
            EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end())
                << c.figure.name << " " << amount;
        }
    }
}

// A level called directly, as its kind's start calls it.
TEST(SearchTest, LevelsCanBeCalledOneByOne) {
    Collector four_queens;
    new_board(4);
    for (int row = 0; row < 4; ++row) queen(task_for(4, 4, four_queens), row, 0);
    EXPECT_EQ(four_queens.count, 2);
    Collector one_bishop;
    new_board(2);
    for (int k = 0; k <= 2; ++k) bishop(task_for(2, 1, one_bishop), k, 0);
    EXPECT_EQ(one_bishop.count, 4);
    Collector four_kings;
    new_board(4);
    king(task_for(4, 4, four_kings), 0, 0, 0);
    EXPECT_EQ(four_kings.count, 79);
    Collector eight_knights;
    new_board(4);
    knight(task_for(4, 8, eight_knights), 0, 0, 0);
    EXPECT_EQ(eight_knights.count, 6);
    EXPECT_TRUE(board_is_empty());
}

// On a 4 x 4 board with `amount` figures: the placements a level finds when
// called with a figure standing on (0, 0), and those of the whole search
// whose first figure stands there.
long long placements_after_corner(SearchCounts (*level)(const Task&, int, int, int), int start_column, int amount) {
    Collector collector;
    new_board(4);
    search_board().place(0, 0);
    level(task_for(4, amount, collector), 1, 0, start_column);
    search_board().remove(0, 0);
    return collector.count;
}

long long placements_from_corner(const Kind& kind, int amount) {
    Collector every_result(SIZE_MAX);
    search(kind, 4, amount, every_result);
    long long count = 0;
    for (const Placement& p : every_result.placements) count += p.front() == std::pair{0, 0} ? 1 : 0;
    return count;
}

// A level entered part way, with figures already on the board, finds the
// placements that extend them, as the start's own levels would.
TEST(SearchTest, LevelsEnteredWithFiguresStandingExtendThem) {
    Collector queens_after_one;
    new_board(4);
    search_board().place(0, 1);
    for (int row = 1; row < 4; ++row) queen(task_for(4, 4, queens_after_one), row, 1);
    search_board().remove(0, 1);
    ASSERT_EQ(queens_after_one.count, 1);
    EXPECT_EQ(queens_after_one.placements[0], (Placement{{0, 1}, {1, 3}, {2, 0}, {3, 2}}));

    Collector bishops_after_one;
    new_board(2);
    search_board().place(0, 0);  // anti-diagonal 0
    for (int k = 1; k <= 2; ++k) bishop(task_for(2, 2, bishops_after_one), k, 1);
    search_board().remove(0, 0);
    EXPECT_EQ(bishops_after_one.placements, (std::vector<Placement>{{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}}));

    // Kings: the level after a king starts on that king's own cell;
    // knights: on the cell after it.
    EXPECT_EQ(placements_after_corner(king, 0, 4), placements_from_corner(kings, 4));
    EXPECT_EQ(placements_after_corner(knight, 1, 3), placements_from_corner(knights, 3));
    EXPECT_GT(placements_from_corner(kings, 4), 0);
    EXPECT_GT(placements_from_corner(knights, 3), 0);
}

}  // namespace
}  // namespace chess::testing
