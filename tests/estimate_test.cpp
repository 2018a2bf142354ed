// The size of a walk estimated before it is walked, against what is known
// of it: the exact counts the program gives (--count) and the levels the
// walk itself enters. Every estimate here has a fixed seed and no bound by
// time, so it is the same on every run and every machine.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "board_fixture.h"
#include "estimate/estimate.h"
#include "estimate/magnitude.h"
#include "estimate/walk_tree.h"
#include "signals/stop.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    const ProbedSearch* search;
};
const Kind queens{"queen", &probed_queens}, rooks{"rook", &probed_rooks}, bishops{"bishop", &probed_bishops},
    kings{"king", &probed_kings}, knights{"knight", &probed_knights};

// Steady estimates: a fixed seed, no bound by time, and a bound on probes
// that keeps each estimate well under a second.
ProbeLimits fixed_limits(std::uint64_t seed = 1) {
    ProbeLimits limits;
    limits.seed = seed;
    limits.time = std::chrono::nanoseconds{0};
    limits.most_probes = 256;
    limits.strata = 64;
    return limits;
}

WalkEstimate estimate(const Kind& kind, int side, int amount, const ProbeLimits& limits = fixed_limits(),
                      const std::vector<int>& prefix = {}) {
    return estimate_walk(*kind.search, side, amount, prefix, limits);
}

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

struct TableCase {
    Kind kind;
    int side, amount;
    double results;  // as --count gives them
    double levels;   // as the walk enters them; 0 where the walk is too long to run here
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.side << " " << c.kind.name << " " << c.amount; }

std::string table_name(const ::testing::TestParamInfo<TableCase>& info) {
    const TableCase& c = info.param;
    return std::string(c.kind.name) + "_" + std::to_string(c.side) + "_" + std::to_string(c.amount);
}

// Every kind, from a few figures on a large board to the most that fit.
const TableCase table[] = {
    {kings, 10, 25, 32572756, 186807460},
    {kings, 20, 10, 10754832937513676198.0, 0},
    {kings, 16, 40, 4850585175705536909153450913656546.0, 0},
    {queens, 14, 14, 365596, 11839789},
    {queens, 8, 8, 92, 1073},
    {queens, 10, 5, 1535440, 505658},
    {queens, 20, 4, 365106738, 26441423},
    {queens, 100, 3, 150645943000.0, 0},
    {rooks, 12, 6, 614718720, 93594151},
    {rooks, 100, 10, 1087358356747936141068720199680000.0, 0},
    {bishops, 10, 16, 17275136, 69730286},
    {bishops, 8, 10, 12448832, 22749997},
    {knights, 8, 16, 13304668385.0, 0},
    {knights, 10, 20, 4857550050070531.0, 0},
};

class EstimateTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(EstimateTable, WithinAFactorOfThreeOfTheExactCount) {
    const TableCase& c = GetParam();
    const WalkEstimate e = estimate(c.kind, c.side, c.amount);
    EXPECT_LT(factor_off(e.results, c.results), 3) << "estimate 10^" << e.results.log10();
    if (c.levels > 0) {
        EXPECT_LT(factor_off(e.levels, c.levels), 3) << "levels 10^" << e.levels.log10();
    }
    EXPECT_FALSE(e.exact);
    EXPECT_GT(e.complete, 0U);
    EXPECT_LE(e.probes, fixed_limits().most_probes);
    // The depths add up: the root is one node, the deepest are the results,
    // and the levels of every depth make the levels of the walk.
    ASSERT_EQ(e.nodes.size(), static_cast<std::size_t>(c.amount + 1));
    ASSERT_EQ(e.levels_at.size(), static_cast<std::size_t>(c.amount));
    EXPECT_DOUBLE_EQ(e.nodes.front().value(), 1);
    EXPECT_NEAR(e.nodes.back().ln(), e.results.ln(), 1e-9);
    MagnitudeSum levels;
    for (const Magnitude m : e.levels_at) levels.add(m);
    EXPECT_NEAR(levels.total().ln(), e.levels.ln(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, EstimateTable, ::testing::ValuesIn(table), table_name);

// A search of the next figure over a window of the keys, as on a large
// board, forced onto the small boards of the table, where the walk's levels
// are known too.
std::vector<TableCase> small_boards() {
    std::vector<TableCase> cases;
    for (const TableCase& c : table)
        if (c.side <= 20) cases.push_back(c);
    return cases;
}

class EstimateWindows : public ::testing::TestWithParam<TableCase> {};

TEST_P(EstimateWindows, WithinAFactorOfThreeWithWindowsOfTwoLines) {
    const TableCase& c = GetParam();
    ProbeLimits limits = fixed_limits();
    limits.window_keys = 2 * c.side;
    const WalkEstimate e = estimate(c.kind, c.side, c.amount, limits);
    EXPECT_LT(factor_off(e.results, c.results), 3) << "estimate 10^" << e.results.log10();
    if (c.levels > 0) {
        EXPECT_LT(factor_off(e.levels, c.levels), 3) << "levels 10^" << e.levels.log10();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EstimateWindows, ::testing::ValuesIn(small_boards()), table_name);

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

// Where no figure is to be placed, the walk itself answers, exactly: kings
// and knights report the empty board for none, the searches by lines
// nothing. A board too small, or an amount above the most that fit, has no
// result, and every probe says so.
TEST(EstimateEdges, AnswersExactlyWhereTheWalkHasNothingToPlace) {
    for (const Kind& kind : {queens, rooks, bishops, kings, knights})
        for (const int side : {0, 2, 8})
            for (const int amount : {-3, -1, 0}) {
                SCOPED_TRACE(std::to_string(side) + " " + kind.name + " " + std::to_string(amount));
                const WalkEstimate e = estimate(kind, side, amount);
                const Walked walk = walked(kind, side, amount);
                EXPECT_TRUE(e.exact);
                EXPECT_DOUBLE_EQ(e.results.value(), static_cast<double>(walk.results));
                EXPECT_DOUBLE_EQ(e.levels.value(), static_cast<double>(walk.levels));
                EXPECT_EQ(e.probes, 0U);
            }
    EXPECT_DOUBLE_EQ(estimate(kings, 8, 0).results.value(), 1);
    EXPECT_DOUBLE_EQ(estimate(knights, 0, 0).results.value(), 1);
    EXPECT_TRUE(estimate(queens, 8, 0).results.is_zero());
}

TEST(EstimateEdges, FindsNothingAboveTheMostThatFit) {
    struct Case {
        Kind kind;
        int side, amount;
    };
    const Case cases[] = {{queens, 8, 9},       {queens, 2, 2}, {rooks, 8, 9},         {bishops, 8, 15},
                          {bishops, 0, 1},      {kings, 8, 17}, {kings, 0, 1},         {knights, 8, 33},
                          {knights, 2, 5},      {queens, 0, 1}, {kings, 1000, 250001}, {queens, 1000, 1001},
                          {bishops, 1000, 1999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + c.kind.name + " " + std::to_string(c.amount));
        const WalkEstimate e = estimate(c.kind, c.side, c.amount);
        EXPECT_TRUE(e.results.is_zero());
        EXPECT_EQ(e.complete, 0U);
        EXPECT_GT(e.probes, 0U);
        EXPECT_TRUE(e.steady);
    }
}

// Every placement on a board of side 2 is found by each probe.
TEST(EstimateEdges, CountsTheSmallestBoardExactly) {
    struct Case {
        Kind kind;
        int amount;
        double results;
    };
    const Case cases[] = {{queens, 1, 4},  {rooks, 1, 4}, {rooks, 2, 2},   {bishops, 1, 4},
                          {bishops, 2, 4}, {kings, 1, 4}, {knights, 2, 6}, {knights, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " " + std::to_string(c.amount));
        EXPECT_NEAR(estimate(c.kind, 2, c.amount).results.value(), c.results, 1e-9);
    }
}

// Below figures already standing, the estimate is of what extends them.
TEST(EstimateEdges, EstimatesTheWalkBelowAPrefix) {
    struct Case {
        Kind kind;
        int side, amount;
        std::vector<int> prefix;
    };
    const Case cases[] = {{queens, 8, 8, {0}},     {queens, 10, 8, {2, 14}}, {kings, 8, 16, {0}},
                          {kings, 8, 12, {9, 27}}, {bishops, 8, 10, {3}},    {knights, 6, 10, {0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + c.kind.name + " " + std::to_string(c.amount));
        const WalkEstimate e = estimate(c.kind, c.side, c.amount, fixed_limits(), c.prefix);
        const Walked walk = walked(c.kind, c.side, c.amount, c.prefix);
        ASSERT_GT(walk.results, 0U);
        EXPECT_LT(factor_off(e.results, static_cast<double>(walk.results)), 3);
        EXPECT_LT(factor_off(e.levels, static_cast<double>(walk.levels)), 3);
        EXPECT_EQ(e.depth, static_cast<int>(c.prefix.size()));
        EXPECT_EQ(e.nodes.size(), static_cast<std::size_t>(c.amount) - c.prefix.size() + 1);
    }
}

TEST(EstimateEdges, RefusesABoardItCannotHold) {
    EXPECT_THROW(estimate(queens, -2, 1), std::invalid_argument);
    EXPECT_THROW(estimate(queens, largest_side + 2, 1), std::invalid_argument);
    EXPECT_THROW(estimate(queens, 8, 2, fixed_limits(), {64}), std::invalid_argument);
}

// A seed gives its estimate again; another seed another one, as close.
TEST(EstimateSeed, TheSameSeedGivesTheSameEstimate) {
    const WalkEstimate first = estimate(kings, 12, 20, fixed_limits(7));
    const WalkEstimate again = estimate(kings, 12, 20, fixed_limits(7));
    const WalkEstimate other = estimate(kings, 12, 20, fixed_limits(8));
    EXPECT_EQ(first.results.ln(), again.results.ln());
    EXPECT_EQ(first.levels.ln(), again.levels.ln());
    EXPECT_EQ(first.probes, again.probes);
    EXPECT_NE(first.results.ln(), other.results.ln());
    EXPECT_LT(std::exp(std::abs(first.results.ln() - other.results.ln())), 3);
}

// Estimates of one walk made apart count as one of all their probes.
TEST(EstimateSeed, MergedEstimatesCountEveryProbe) {
    const WalkEstimate a = estimate(queens, 12, 8, fixed_limits(1));
    const WalkEstimate b = estimate(queens, 12, 8, fixed_limits(2));
    const WalkEstimate both = merged(a, b);
    EXPECT_EQ(both.probes, a.probes + b.probes);
    EXPECT_EQ(both.complete, a.complete + b.complete);
    EXPECT_LE(both.results.ln(), std::max(a.results.ln(), b.results.ln()) + 1e-9);
    EXPECT_GE(both.results.ln(), std::min(a.results.ln(), b.results.ln()) - 1e-9);
    EXPECT_EQ(merged(a, WalkEstimate{}).results.ln(), a.results.ln());
}

// Probes that reach no placement say nothing of the total: further
// rounds, each twice the one before, go on until one does, every probe
// counted; where the first round reaches one, it is the estimate.
TEST(EstimateRounds, GoOnUntilAProbeReachesAPlacement) {
    ProbeLimits single = fixed_limits();
    single.most_probes = 1;
    single.strata = 1;  // a single random path, which seldom reaches ten queens
    const WalkEstimate first = estimate(queens, 10, 10, single);
    ASSERT_EQ(first.complete, 0U);
    ProbeLimits rounds = single;
    rounds.rounds = 5;
    const WalkEstimate told = estimate(queens, 10, 10, rounds);
    EXPECT_GT(told.complete, 0U);
    EXPECT_GT(told.probes, first.probes);
    EXPECT_LT(told.probes, 1U + 2 + 4 + 8 + 16) << "went on after a round that told";
    EXPECT_LT(factor_off(told.results, 724), 3) << "estimate 10^" << told.results.log10();

    const WalkEstimate eight = estimate(queens, 8, 8, single);
    ASSERT_GT(eight.complete, 0U);
    ProbeLimits eight_rounds = single;
    eight_rounds.rounds = 5;
    const WalkEstimate eight_told = estimate(queens, 8, 8, eight_rounds);
    EXPECT_EQ(eight_told.probes, eight.probes);
    EXPECT_EQ(eight_told.results.ln(), eight.results.ln());
}

// An estimate runs on a board of its own beside anything else: two at once
// on two threads give what each gives alone.
TEST(EstimateParallel, TwoEstimatesOnTwoThreadsGiveWhatEachGivesAlone) {
    const WalkEstimate queens_alone = estimate(queens, 14, 14), kings_alone = estimate(kings, 10, 25);
    WalkEstimate queens_beside, kings_beside;
    std::thread queens_thread([&] { queens_beside = estimate(queens, 14, 14); });
    std::thread kings_thread([&] { kings_beside = estimate(kings, 10, 25); });
    queens_thread.join();
    kings_thread.join();
    EXPECT_EQ(queens_beside.results.ln(), queens_alone.results.ln());
    EXPECT_EQ(kings_beside.results.ln(), kings_alone.results.ln());
    EXPECT_EQ(kings_beside.levels.ln(), kings_alone.levels.ln());
}

// After a stop signal an estimate ends at once, with what it has: here
// nothing, where no bound of probes or time would have ended it soon.
TEST(EstimateStop, EndsAtOnceOnAStopSignal) {
    stop_state.signal = SIGINT;
    ProbeLimits unbounded = fixed_limits();
    unbounded.most_probes = std::uint64_t{1} << 40;
    const WalkEstimate e = estimate(queens, largest_side, 500, unbounded);
    stop_state.reset();
    EXPECT_TRUE(e.stopped);
    EXPECT_FALSE(e.steady);
    EXPECT_EQ(e.probes, 0U);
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
