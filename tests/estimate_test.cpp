// The tree of a walk that its size is estimated on, against the walk
// itself; numbers of placements and levels far beyond a double, as the
// estimates keep them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "board_fixture.h"
#include "estimate/magnitude.h"
#include "estimate/walk_tree.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    const ProbedSearch* search;
};
const Kind queens{"queen", &probed_queens}, rooks{"rook", &probed_rooks}, bishops{"bishop", &probed_bishops},
    kings{"king", &probed_kings}, knights{"knight", &probed_knights};

// How many times larger or smaller the estimate is than `exact` (> 0).
double factor_off(Magnitude estimate, double exact) { return std::exp(std::abs(estimate.ln() - std::log(exact))); }

// What the walk itself finds and enters, from `prefix` standing on an empty
// board of its own.
struct Walked {
    std::uint64_t results, levels;
};

Walked walked(const Kind& kind, int side, int amount, const std::vector<int>& prefix = {}) {
    static Position board;
    board.reset(side);
    for (const int cell : prefix) board.place(cell / side, cell % side);
    SideTables tables;
    if (kind.search->prepare != nullptr) kind.search->prepare(tables, side);
    Collector collector(0);
    const SearchCounts counts = kind.search->place({side, amount, collector, board, &tables});
    board.reset(side);
    return {counts.results, counts.levels};
}

// The tree the probes go down is the walk's: searching every child of every
// node finds the walk's results, and enters its levels. The knights' walk
// keeps the open cells' room once its own dead ends have earned it, where a
// search started at a node keeps it from the start if it wants many knights
// for what is open: their tree enters up to a third fewer levels.
void walk_every_child(WalkTree& tree, std::uint64_t& results, std::uint64_t& levels) {
    class Children final : public Reporter {
    public:
        explicit Children(const WalkTree& tree) : tree_(tree) {}
        bool report(Position& board) override {
            const WalkTree::Square square = tree_.new_figure(board, 0);
            cells.push_back(square.row * tree_.side() + square.column);
            return true;
        }
        std::vector<int> cells;

    private:
        const WalkTree& tree_;
    };
    Children children(tree);
    const SearchCounts counts = tree.next_figures(KeyRange{}, children);
    levels += counts.levels;
    if (tree.depth() + 1 >= tree.amount()) {
        results += counts.results;
        return;
    }
    for (const int cell : children.cells) {
        tree.stand(cell);
        walk_every_child(tree, results, levels);
        tree.step_back();
    }
}

TEST(WalkTree, EveryChildSearchedFindsTheWalksResultsAndLevels) {
    struct Case {
        Kind kind;
        int side, amount;
        std::vector<int> prefix;
    };
    const Case cases[] = {
        {queens, 6, 4, {}},  {queens, 8, 8, {}},  {queens, 8, 6, {3}},  {rooks, 6, 4, {}},    {rooks, 6, 3, {7}},
        {bishops, 6, 6, {}}, {bishops, 6, 9, {}}, {bishops, 6, 4, {2}}, {kings, 6, 5, {}},    {kings, 6, 9, {}},
        {kings, 6, 4, {8}},  {knights, 6, 5, {}}, {knights, 6, 12, {}}, {knights, 4, 6, {1}}, {queens, 2, 1, {}},
        {kings, 2, 1, {}},   {knights, 2, 4, {}}, {bishops, 2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + c.kind.name + " " + std::to_string(c.amount));
        SideTables tables;
        if (c.kind.search->prepare != nullptr) c.kind.search->prepare(tables, c.side);
        WalkTree tree(*c.kind.search, c.side, c.amount, tables, c.prefix);
        std::uint64_t results = 0, levels = 0;
        walk_every_child(tree, results, levels);
        const Walked walk = walked(c.kind, c.side, c.amount, c.prefix);
        EXPECT_EQ(results, walk.results);
        if (c.kind.search == &probed_knights)
            EXPECT_LT(factor_off(Magnitude::of(static_cast<double>(levels)), static_cast<double>(walk.levels)), 1.6);
        else
            EXPECT_EQ(levels, walk.levels);
        EXPECT_EQ(tree.depth(), static_cast<int>(c.prefix.size()));
    }
}

TEST(MagnitudeTest, HoldsNumbersFarBeyondADouble) {
    EXPECT_TRUE(Magnitude{}.is_zero());
    EXPECT_TRUE(Magnitude::of(0).is_zero());
    EXPECT_DOUBLE_EQ(Magnitude::of(1000).log10(), 3);
    const Magnitude huge = Magnitude::from_log(5000);  // some 10^2171
    EXPECT_EQ(huge.value(), HUGE_VAL);
    EXPECT_DOUBLE_EQ((huge * huge).ln(), 10000);
    EXPECT_TRUE((huge * Magnitude{}).is_zero());
    MagnitudeSum sum;
    sum.add(Magnitude{});
    EXPECT_TRUE(sum.total().is_zero());
    sum.add(huge);
    sum.add(Magnitude::of(1));
    sum.add(huge);
    EXPECT_NEAR(sum.total().ln(), 5000 + std::log(2.0), 1e-12);
    MagnitudeSum small;
    small.add(Magnitude::of(3));
    small.add(Magnitude::of(4));
    EXPECT_NEAR(small.total().value(), 7, 1e-12);
    small.add(sum);
    EXPECT_NEAR(small.total().ln(), 5000 + std::log(2.0), 1e-12);
}

}  // namespace
}  // namespace chess::testing
