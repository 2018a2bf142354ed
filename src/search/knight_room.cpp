#include "search/knight_room.h"

#include "search/attack.h"

#include <algorithm>

namespace chess {

namespace {

constexpr int knight_moves = 8;

// Above this side the matching would cost more than a search on such a
// board can use; the count of cells left is the room there.
constexpr int largest_side_matched = 64;

}  // namespace

void KnightRoom::reset(int n) {
    n_ = n;
    const auto cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    mate_.assign(cells, -1);
    open_.assign(cells, 1);
    seen_.assign(cells, 0);
    stamp_ = 0;
    open_count_ = static_cast<int>(cells);
    open_of_colour_ = {open_count_ - open_count_ / 2, open_count_ / 2};
    matched_ = 0;
    kept_ = false;
    log_.clear();
    path_.reserve(cells);  // an augmenting path visits each cell once at most
}

void KnightRoom::keep_matching(int from) {
    log_.push_back({kept_change, 0});
    kept_ = true;
    // Greedy pairs first, then one augmenting search from each open cell
    // left alone. Until a path is found, the cells a failed search reached
    // lead to no unmatched cell for the next search either: they keep their
    // stamp.
    const int cells = n_ * n_;
    int around[knight_moves];
    for (int cell = from; cell < cells; ++cell) {
        if (open_[static_cast<std::size_t>(cell)] == 0 || mate_[static_cast<std::size_t>(cell)] >= 0) continue;
        const int count = neighbours(cell, around);
        for (int i = 0; i < count; ++i) {
            const auto other = static_cast<std::size_t>(around[i]);
            if (open_[other] != 0 && mate_[other] < 0) {
                set_partner(cell, around[i]);
                set_partner(around[i], cell);
                ++matched_;
                break;
            }
        }
    }
    new_stamp();
    for (int cell = from; cell < cells; ++cell)
        if (open_[static_cast<std::size_t>(cell)] != 0 && mate_[static_cast<std::size_t>(cell)] < 0 &&
            augment_from(cell)) {
            ++matched_;
            new_stamp();
        }
}

void KnightRoom::close(int cell) {
    const auto c = static_cast<std::size_t>(cell);
    if (open_[c] == 0) return;
    log_.push_back({-1 - cell, matched_});
    open_[c] = 0;
    --open_count_;
    --open_of_colour_[static_cast<std::size_t>(colour(cell))];
    const int partner = mate_[c];
    if (partner < 0) return;  // always so while no matching is kept
    set_partner(cell, -1);
    set_partner(partner, -1);
    --matched_;
    // Every pair holds a cell of each colour, and a path from the partner
    // ends on an unmatched open cell of the other colour: without one, no
    // path is there to look for.
    const int other = 1 - colour(partner);
    if (open_of_colour_[static_cast<std::size_t>(other)] == matched_) return;
    new_stamp();
    if (augment_from(partner)) ++matched_;
}

void KnightRoom::undo_to(Mark m) {
    while (log_.size() > m) {
        const Change change = log_.back();
        log_.pop_back();
        if (change.cell >= 0) {
            mate_[static_cast<std::size_t>(change.cell)] = change.before;
        } else if (change.cell == kept_change) {
            kept_ = false;
            matched_ = 0;
        } else {
            open_[static_cast<std::size_t>(-1 - change.cell)] = 1;
            ++open_count_;
            ++open_of_colour_[static_cast<std::size_t>(colour(-1 - change.cell))];
            matched_ = change.before;
        }
    }
}

void KnightRoom::set_partner(int cell, int other) {
    int& mate = mate_[static_cast<std::size_t>(cell)];
    log_.push_back({cell, mate});
    mate = other;
}

void KnightRoom::new_stamp() {
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
}

// Depth-first search for an augmenting path from the unmatched open cell
// `root` through open cells not stamped yet, on a stack of its own: the path
// may run through a good part of a large board. Each cell is reached at most
// once: a cell from which no path went on once offers none later in the
// same search. On success the path's pairs are flipped and true returned.
bool KnightRoom::augment_from(int root) {
    path_.clear();
    path_.push_back({root, 0});
    int around[knight_moves];
    while (!path_.empty()) {
        Step& step = path_.back();
        const int count = neighbours(step.cell, around);
        if (step.tried == count) {
            path_.pop_back();
            continue;
        }
        const int next = around[step.tried++];
        const auto u = static_cast<std::size_t>(next);
        if (open_[u] == 0 || seen_[u] == stamp_) continue;
        seen_[u] = stamp_;
        if (mate_[u] >= 0) {
            path_.push_back({mate_[u], 0});
            continue;
        }
        // Flip the path: each cell on the stack takes the cell it reached
        // next, and gives up the one it had, which the cell before takes.
        int take = next;
        for (auto i = path_.size(); i-- > 0;) {
            const int cell = path_[i].cell;
            const int had = mate_[static_cast<std::size_t>(cell)];
            set_partner(cell, take);
            set_partner(take, cell);
            take = had;
        }
        return true;
    }
    return false;
}

void KnightRoom::close_attacked_from(int cell) {
    int around[knight_moves];
    const int count = neighbours(cell, around);
    for (int i = 0; i < count; ++i) close(around[i]);
}

// The cells a knight on `cell` attacks, into `out`; returns how many.
int KnightRoom::neighbours(int cell, int* out) const {
    const int row = cell / n_;
    const int column = cell % n_;
    int count = 0;
    for (const CellGroup& group : knight_reach.cells)
        for (const int dr : group.rows)
            for (const int dc : group.columns) {
                const int r = row + dr, c = column + dc;
                if (r >= 0 && r < n_ && c >= 0 && c < n_) out[count++] = r * n_ + c;
            }
    return count;
}

// The most knights on the cells from i on is exact: the open cells' matching
// of the whole board, kept as the cells before i close one by one.
std::vector<int> knight_room_table(int n) {
    std::vector<int> room(static_cast<std::size_t>(n) * n + 1, 0);
    if (n > largest_side_matched) {
        for (int i = 0; i < n * n; ++i) room[static_cast<std::size_t>(i)] = n * n - i;
        return room;
    }
    KnightRoom open_cells;
    open_cells.reset(n);
    open_cells.keep_matching(0);
    for (int i = 0; i < n * n; ++i) {
        room[static_cast<std::size_t>(i)] = open_cells.most_knights();
        open_cells.close(i);
    }
    return room;
}

}  // namespace chess
