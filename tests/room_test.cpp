// The two kept bounds against plain references, on many random states of
// small boards, and with every change undone: the knights' room against an
// exhaustive largest set of non-attacking knights, the bishops' room against
// a maximum matching of anti-diagonals left with free diagonals, made anew
// for each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "search/bishop_room.h"
#include "search/knight_room.h"

namespace chess::testing {
namespace {

using Cells = std::uint64_t;  // one bit per cell of a board of up to 8 x 8

bool knights_attack(int n, int a, int b) {
    const int dr = std::abs(a / n - b / n), dc = std::abs(a % n - b % n);
    return (dr == 1 && dc == 2) || (dr == 2 && dc == 1);
}

// The cells a knight on `cell` attacks on an n x n board.
Cells attacked_from(int n, int cell) {
    Cells attacked = 0;
    for (int other = 0; other < n * n; ++other)
        if (knights_attack(n, cell, other)) attacked |= Cells{1} << other;
    return attacked;
}

// The largest set of mutually non-attacking knights on `open`, by trying
// both ways for a cell: empty, or holding a knight, which closes the cells
// it attacks. A cell attacking at most one open cell can always hold one,
// so only cells attacking two or more are tried, the most attacking first.
int most_knights_exhaustive(int n, Cells open) {
    if (open == 0) return 0;
    int busiest = std::countr_zero(open), most_attacked = -1;
    for (Cells left = open; left != 0; left &= left - 1) {
        const int cell = std::countr_zero(left);
        const int attacked = std::popcount(attacked_from(n, cell) & open);
        if (attacked <= 1) return 1 + most_knights_exhaustive(n, open & ~attacked_from(n, cell) & ~(Cells{1} << cell));
        if (attacked > most_attacked) {
            busiest = cell;
            most_attacked = attacked;
        }
    }
    const Cells without = open & ~(Cells{1} << busiest);
    return std::max(most_knights_exhaustive(n, without),
                    1 + most_knights_exhaustive(n, without & ~attacked_from(n, busiest)));
}

Cells open_cells_of(const KnightRoom& room, int n) {
    Cells open = 0;
    for (int cell = 0; cell < n * n; ++cell)
        if (room.is_open(cell)) open |= Cells{1} << cell;
    return open;
}

// The room's matching is one: pairs of open cells a knight's move apart,
// each cell in one pair at most, as many pairs as the room counts.
void expect_valid_matching(const KnightRoom& room, int n) {
    int matched_cells = 0;
    for (int cell = 0; cell < n * n; ++cell) {
        const int other = room.partner(cell);
        if (other < 0) continue;
        ++matched_cells;
        ASSERT_TRUE(room.is_open(cell) && room.is_open(other)) << cell << " " << other;
        ASSERT_EQ(room.partner(other), cell);
        ASSERT_TRUE(knights_attack(n, cell, other)) << cell << " " << other;
    }
    EXPECT_EQ(matched_cells, 2 * (room.open_cells() - room.most_knights()));
}

struct KnightSnapshot {
    std::vector<int> partners;
    Cells open;
    bool kept;
    bool operator==(const KnightSnapshot&) const = default;
};

KnightSnapshot snapshot(const KnightRoom& room, int n) {
    KnightSnapshot s{{}, open_cells_of(room, n), room.matching_kept()};
    for (int cell = 0; cell < n * n; ++cell) s.partners.push_back(room.partner(cell));
    return s;
}

// The most knights on a whole board: n * n / 2 rounded up from side 3 on.
TEST(KnightRoomTest, WholeBoardHoldsTheKnownMaximum) {
    struct Case {
        int side, most;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 8}, {5, 13}, {6, 18}, {8, 32}, {10, 50}, {1000, 500000}};
    KnightRoom room;
    for (const Case& c : cases) {
        room.reset(c.side);
        room.keep_matching(0);
        EXPECT_EQ(room.most_knights(), c.most) << c.side;
        EXPECT_EQ(room.open_cells(), c.side * c.side);
    }
}

// Random closes, marks and undos on boards of side 1 to 7, the matching
// kept from a random step on: after every step the room's count is the
// exhaustive one and its matching a valid one, and going back to a mark
// gives back exactly the open cells and pairs of then, and whether the
// matching was kept.
TEST(KnightRoomTest, MatchesExhaustiveSearchAndUndoesExactly) {
    std::mt19937 random(12);
    KnightRoom room;
    for (int n = 1; n <= 7; ++n) {
        for (int round = 0; round < 40; ++round) {
            room.reset(n);
            std::vector<std::pair<KnightRoom::Mark, KnightSnapshot>> marks;
            for (int step = 0; step < 3 * n * n; ++step) {
                const int action = static_cast<int>(random() % 8);
                if (action == 0) {
                    marks.emplace_back(room.mark(), snapshot(room, n));
                } else if (action == 1 && !marks.empty()) {
                    const std::size_t back = random() % marks.size();
                    room.undo_to(marks[back].first);
                    ASSERT_EQ(snapshot(room, n), marks[back].second) << n;
                    marks.resize(back + 1);
                } else if (action == 2 && !room.matching_kept()) {
                    room.keep_matching(0);
                } else {
                    room.close(static_cast<int>(random() % static_cast<unsigned>(n * n)));
                }
                const int most = most_knights_exhaustive(n, open_cells_of(room, n));
                ASSERT_LE(room.one_colour_knights(), most);
                if (!room.matching_kept()) continue;
                ASSERT_EQ(room.most_knights(), most) << n;
                expect_valid_matching(room, n);
            }
        }
    }
}

// As a knight search closes them: the cells in row-major order, and the
// cells each placed knight attacks, back to each level's mark afterwards.
// The matching is kept from the start, or from part way along.
TEST(KnightRoomTest, FollowsAWalkAndComesBackToTheStart) {
    const int n = 8;
    for (const int kept_from : {0, 20}) {
        KnightRoom room;
        room.reset(n);
        const KnightSnapshot start = snapshot(room, n);
        std::mt19937 random(7);
        std::vector<KnightRoom::Mark> levels;
        for (int cell = 0; cell < n * n; ++cell) {
            if (cell == kept_from) room.keep_matching(cell);
            if (!room.is_open(cell) || random() % 3 != 0) {
                room.close(cell);
            } else {  // a knight stands on `cell`
                levels.push_back(room.mark());
                room.close(cell);
                for (int other = cell + 1; other < n * n; ++other)
                    if (knights_attack(n, cell, other)) room.close(other);
            }
            if (room.matching_kept()) {
                ASSERT_EQ(room.most_knights(), most_knights_exhaustive(n, open_cells_of(room, n)));
            }
        }
        EXPECT_EQ(room.most_knights(), 0);
        for (auto level = levels.rbegin(); level != levels.rend(); ++level) room.undo_to(*level);
        room.undo_to(0);
        EXPECT_EQ(snapshot(room, n), start);
        EXPECT_FALSE(room.matching_kept());
    }
}

// Bishops: the anti-diagonals left and the diagonals taken, and a maximum
// matching between the anti-diagonals left of a colour and the free
// diagonals that cross them on the board.
struct BishopState {
    int n;
    std::vector<bool> left;   // per anti-diagonal
    std::vector<bool> taken;  // per diagonal

    explicit BishopState(int side)
        : n(side), left(static_cast<std::size_t>(lines()), true), taken(static_cast<std::size_t>(lines()), false) {}
    int lines() const { return n > 0 ? 2 * n - 1 : 0; }
    static int reach(int n, int a) { return std::min(a, 2 * n - 2 - a); }
    bool cross(int a, int d) const {
        const int t = std::abs(d - (n - 1));
        return (t - a) % 2 == 0 && t <= reach(n, a);
    }

    bool augment(int a, std::vector<int>& anti_of, std::vector<bool>& seen) const {
        for (int d = 0; d < lines(); ++d) {
            const auto k = static_cast<std::size_t>(d);
            if (taken[k] || seen[k] || !cross(a, d)) continue;
            seen[k] = true;
            if (anti_of[k] < 0 || augment(anti_of[k], anti_of, seen)) {
                anti_of[k] = a;
                return true;
            }
        }
        return false;
    }

    int most(int colour) const {
        std::vector<int> anti_of(static_cast<std::size_t>(lines()), -1);
        int matched = 0;
        for (int a = colour; a < lines(); a += 2) {
            if (!left[static_cast<std::size_t>(a)]) continue;
            std::vector<bool> seen(static_cast<std::size_t>(lines()), false);
            if (augment(a, anti_of, seen)) ++matched;
        }
        return matched;
    }
    int most() const { return most(0) + most(1); }
};

// Every distance is checked on the smaller boards only: on a large one each
// check is a matching per free diagonal, and the most bishops show the same
// faults there.
constexpr int largest_side_every_distance = 12;

void expect_room_as_reference(const BishopRoom& room, BishopState& state) {
    const int n = state.n;
    ASSERT_EQ(room.most_bishops(0), state.most(0)) << n;
    ASSERT_EQ(room.most_bishops(1), state.most(1)) << n;
    if (n == 0 || n > largest_side_every_distance) return;
    // Each distance with a free diagonal: room for `beyond` after taking it
    // exactly from the least viable distance on.
    for (int colour = 0; colour < 2; ++colour)
        for (int t = colour; t < n; t += 2) {
            const auto d = static_cast<std::size_t>(n - 1 + t);
            if (state.taken[d]) continue;
            state.taken[d] = true;
            const int room_after = state.most();
            state.taken[d] = false;
            for (int beyond = 0; beyond <= room_after + 2; ++beyond)
                ASSERT_EQ(room_after >= beyond, t >= room.least_viable_distance(colour, beyond))
                    << "side " << n << " colour " << colour << " beyond " << beyond << " distance " << t;
        }
}

// Random removals, takings and their inverses on boards of side 0 to 12, 25
// and 40, each checked against the reference; at the end every change is
// undone in turn back to the whole board.
TEST(BishopRoomTest, MatchesMaximumMatchingAndUndoesExactly) {
    std::mt19937 random(40);
    BishopRoom room;
    for (const int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 25, 40}) {
        for (int round = 0; round < (n < 10 ? 20 : 4); ++round) {
            room.reset(n);
            BishopState state(n);
            expect_room_as_reference(room, state);
            if (n == 0) continue;
            struct Change {
                bool anti;
                int line;
            };
            std::vector<Change> done;
            const auto flip = [&](Change c, bool forward) {
                auto& flag = c.anti ? state.left : state.taken;
                flag[static_cast<std::size_t>(c.line)] = c.anti ? !forward : forward;
                if (c.anti)
                    forward ? room.remove_anti_diagonal(c.line) : room.restore_anti_diagonal(c.line);
                else
                    forward ? room.take_diagonal(c.line) : room.free_diagonal(c.line);
            };
            for (int step = 0; step < 2 * n; ++step) {
                if (random() % 4 == 0 && !done.empty()) {
                    flip(done.back(), false);
                    done.pop_back();
                } else {
                    const Change c{random() % 2 == 0,
                                   static_cast<int>(random() % static_cast<unsigned>(state.lines()))};
                    const bool free = c.anti ? state.left[static_cast<std::size_t>(c.line)]
                                             : !state.taken[static_cast<std::size_t>(c.line)];
                    if (!free) continue;
                    flip(c, true);
                    done.push_back(c);
                }
                expect_room_as_reference(room, state);
            }
            while (!done.empty()) {
                flip(done.back(), false);
                done.pop_back();
            }
            expect_room_as_reference(room, state);
            EXPECT_EQ(room.most_bishops(), n == 1 ? 1 : 2 * n - 2);
        }
    }
}

// As the search goes: the anti-diagonals left are those from some index
// on, and a bishop stands on some of those passed.
TEST(BishopRoomTest, FollowsTheAntiDiagonalsInTurn) {
    std::mt19937 random(9);
    const int n = 12;
    BishopRoom room;
    room.reset(n);
    BishopState state(n);
    for (int a = 0; a < state.lines(); ++a) {
        room.remove_anti_diagonal(a);
        state.left[static_cast<std::size_t>(a)] = false;
        const int reach = BishopState::reach(n, a);
        const int d = n - 1 - reach + 2 * static_cast<int>(random() % static_cast<unsigned>(reach + 1));
        if (random() % 2 == 0 && !state.taken[static_cast<std::size_t>(d)]) {
            room.take_diagonal(d);
            state.taken[static_cast<std::size_t>(d)] = true;
        }
        expect_room_as_reference(room, state);
    }
    EXPECT_EQ(room.most_bishops(), 0);
}

}  // namespace
}  // namespace chess::testing
