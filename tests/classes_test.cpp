// The classes of the board's symmetries: the searches that keep first
// members against a count of classes by brute force (every image of every
// placement the plain search finds, the least of each class kept), and
// the searches that weigh first members against the plain counts.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "counting/exact_count.h"
#include "counting/few_queens.h"
#include "search/classes.h"
#include "search/search.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    PlaceFigures place;
    PlaceFigures first;
    PlaceFigures weighed;
    KeyOf key_of;
    int (*most)(int side);
};

template <PlaceFigures place>
constexpr PlaceFigures first_of = place_of_classes<place, ClassMembers::first>;
template <PlaceFigures place>
constexpr PlaceFigures weighed_of = place_of_classes<place, ClassMembers::weighed>;

const Kind kinds[] = {
    {"queen", place_queens, first_of<place_queens>, weighed_of<place_queens>, cell_key, [](int n) { return n; }},
    {"rook", place_rooks, first_of<place_rooks>, weighed_of<place_rooks>, cell_key, [](int n) { return n; }},
    {"bishop", place_bishops, first_of<place_bishops>, weighed_of<place_bishops>, bishop_key,
     [](int n) { return 2 * n; }},
    {"king", place_kings, first_of<place_kings>, weighed_of<place_kings>, cell_key, [](int n) { return n * n / 4; }},
    {"knight", place_knights, first_of<place_knights>, weighed_of<place_knights>, cell_key,
     [](int n) { return n * n / 2 + (n == 2 ? 2 : 0); }},
};

using Keys = std::vector<int>;

// The image of (r, c) under each of the eight symmetries, written out here
// as the test's own: turns of the board and its mirrors.
std::pair<int, int> image(int r, int c, int n, int s) {
    const int last = n - 1;
    const std::pair<int, int> images[] = {{r, c},        {c, last - r},       {last - r, last - c},
                                          {last - c, r}, {r, last - c},       {last - r, c},
                                          {c, r},        {last - c, last - r}};
    return images[s];
}

Keys keys_of(const Placement& placement, int n, KeyOf key_of, int s) {
    Keys keys;
    for (const auto& [r, c] : placement) {
        const auto [ir, ic] = image(r, c, n, s);
        keys.push_back(key_of(ir * n + ic, n));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Keeps the least image of every placement: one entry per class, the
// classes in the search's order.
class LeastImages final : public Reporter {
public:
    LeastImages(int n, KeyOf key_of) : n_(n), key_of_(key_of) {}
    bool report(Position& board) override {
        const Placement placement = figures_standing(board);
        Keys least = keys_of(placement, n_, key_of_, 0);
        for (int s = 1; s < 8; ++s) least = std::min(least, keys_of(placement, n_, key_of_, s));
        classes.insert(least);
        return true;
    }
    std::set<Keys> classes;

private:
    int n_;
    KeyOf key_of_;
};

// Keeps every placement it is handed, as its keys.
class KeysKept final : public Reporter {
public:
    KeysKept(int n, KeyOf key_of) : n_(n), key_of_(key_of) {}
    bool report(Position& board) override {
        placements.push_back(keys_of(figures_standing(board), n_, key_of_, 0));
        return true;
    }
    std::vector<Keys> placements;

private:
    int n_;
    KeyOf key_of_;
};

struct Board {
    const Kind* kind;
    int side;
};

void PrintTo(const Board& b, std::ostream* out) { *out << b.kind->name << " on " << b.side << "x" << b.side; }

std::vector<Board> small_boards() {
    std::vector<Board> boards;
    for (const Kind& kind : kinds)
        for (int side = 0; side <= 6; side += 2) boards.push_back({&kind, side});
    return boards;
}

class FirstMembersTest : public ::testing::TestWithParam<Board> {};

// The search that keeps first members hands on exactly the least of each
// class, in order, once each, and weighed they make the plain count.
void expect_least_of_each_class(const Kind& kind, int n, int amount) {
    SCOPED_TRACE(std::string(kind.name) + " on " + std::to_string(n) + ", amount " + std::to_string(amount));
    new_board(n);
    LeastImages least(n, kind.key_of);
    Collector all(0);
    kind.place(task_for(n, amount, least));
    kind.place(task_for(n, amount, all));
    KeysKept first(n, kind.key_of);
    const SearchCounts counts = kind.first(task_for(n, amount, first));
    EXPECT_EQ(first.placements, std::vector<Keys>(least.classes.begin(), least.classes.end()));
    EXPECT_EQ(counts.results, least.classes.size());
    Collector weighed(0);
    kind.weighed(task_for(n, amount, weighed));
    EXPECT_EQ(weighed.count, all.count);
    EXPECT_TRUE(board_is_empty());
}

// Every amount, from one below none to one above the most.
TEST_P(FirstMembersTest, AreTheLeastOfEachClassInOrder) {
    const Kind& kind = *GetParam().kind;
    const int n = GetParam().side;
    for (int amount = -1; amount <= kind.most(n) + 1; ++amount) expect_least_of_each_class(kind, n, amount);
}

// Queens and rooks on boards where a first member's first figure stands
// well inside its row, so that the first and last columns and the last row
// are narrowed from both ends: every amount on 8 x 8, and a full board of
// 12, whose 14,200 placements fall into 1,787 classes.
TEST(FirstMembersTest, OfQueensAndRooksOnLargerBoards) {
    for (const Kind* kind : {&kinds[0], &kinds[1]})
        for (int amount = 0; amount <= 8; ++amount) expect_least_of_each_class(*kind, 8, amount);
    expect_least_of_each_class(kinds[0], 12, 12);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstMembersTest, ::testing::ValuesIn(small_boards()), [](const auto& info) {
    return std::string(info.param.kind->name) + "_" + std::to_string(info.param.side);
});

// The classes people know: 8 queens have 12, 10 queens 92.
TEST(FirstMembersTest, OfTheQueensOnTheirSide) {
    for (const auto& [n, classes] : {std::pair{8, 12}, std::pair{10, 92}}) {
        new_board(n);
        Collector first(0);
        kinds[0].first(task_for(n, n, first));
        EXPECT_EQ(first.count, classes) << n << " queens";
    }
}

// Rooks' classes by Burnside's lemma, as the walk of first members counts
// them, on every even board to 8 and every amount.
TEST(RookClassesTest, CountAsTheWalkOfFirstMembers) {
    if (!exact_counts_built()) GTEST_SKIP() << "built without GNU MP";
    for (int n = 0; n <= 8; n += 2)
        for (int amount = -1; amount <= n + 1; ++amount) {
            new_board(n);
            Collector first(0);
            kinds[1].first(task_for(n, amount, first));
            EXPECT_EQ(count_rook_classes(n, amount), std::to_string(first.count)) << amount << " rooks on " << n;
        }
}

// Two and three queens' classes by Burnside's lemma, as the walk counts
// them, on every even board to 10.
TEST(FewQueenClassesTest, CountAsTheWalkOfFirstMembers) {
    for (int n = 0; n <= 10; n += 2)
        for (int amount = 2; amount <= 3; ++amount) {
            new_board(n);
            Collector first(0);
            kinds[0].first(task_for(n, amount, first));
            EXPECT_EQ(count_few_queen_classes(n, amount), std::to_string(first.count)) << amount << " queens on " << n;
        }
}

// Each class's size: 8 for a placement no symmetry keeps, down to 1 for one
// that every symmetry keeps, and 0 for one that is not its class's first.
TEST(ClassCheckTest, SizeIsEightOverTheSymmetriesThatKeepThePlacement) {
    struct Case {
        int side;
        std::vector<int> cells;
        int size;
    };
    const Case cases[] = {
        {4, {}, 1},              // the empty board
        {4, {0, 3, 12, 15}, 1},  // the four corners
        {4, {0, 15}, 2},         // a diagonal's two ends
        {4, {0}, 4},             // one corner
        {4, {1}, 8},             // beside a corner
        {4, {1, 7, 14, 8}, 2},   // the queens' 4: kept by the turns
        {4, {2}, 0},             // the mirror of {1}, which comes first
        {6, {0, 1}, 8},          // two corner cells, kept by none but the identity
    };
    Position board;
    for (const Case& c : cases) {
        std::vector<int> cells = c.cells;
        std::sort(cells.begin(), cells.end());
        ClassCheck check(c.side, cell_key, board);
        EXPECT_EQ(check.class_size_of(cells), c.size) << ::testing::PrintToString(c.cells);
    }
}

}  // namespace
}  // namespace chess::testing
