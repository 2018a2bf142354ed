// Kings and knights may share a row, so their search walks the cells one by
// one in row-major order. A level places one figure on some cell at or after
// its start and leaves the rest of the walk, behind that figure, to deeper
// levels; placements therefore come out in lexicographic row-major order of
// their figures. A placement is reported on entry to the level after its
// last figure, and for no figures at all on entry to the first level.
#include <algorithm>
#include <utility>

#include "search/attack.h"
#include "search/king_room.h"
#include "search/knight_room.h"
#include "search/search.h"
#include "search/walk.h"

namespace chess {

namespace {

// The table a task shares, or else one built into `own`.
template <class Build>
const std::vector<int>& shared_or_own(const SideTables* tables, std::vector<int> SideTables::*table,
                                      std::vector<int>& own, Build build) {
    if (tables != nullptr && !(tables->*table).empty()) return tables->*table;
    own = build();
    return own;
}

// What the room says of the next candidate cell of a level.
enum class Verdict {
    leave_level,  // neither this cell nor any later one leaves room enough
    take_cell,    // a figure goes on it, and the level after it is tried
};

// The room of kings: the table for the empty board, and at each level a
// count that sees the kings already standing (search/king_room.h). It keeps
// nothing per level.
class KingRoomPolicy {
public:
    struct Level {};
    static constexpr const Reach& reach = king_reach;

    explicit KingRoomPolicy(const Task& task)
        : n_(task.side), board_(task.board), table_(shared_or_own(task.tables, &SideTables::king_room, own_table_, [&] {
              return king_room_table(task.side);
          })) {}

    void start(int /*cell*/, int /*needed*/) {}
    // What a search of kings costs to start: a pass over the board's rows.
    std::uint64_t set_up_levels() const { return static_cast<std::uint64_t>(n_); }
    // Whether the walk from `cell` on may still hold `needed` figures.
    bool may_hold(int cell, int needed) const { return needed <= table_[static_cast<std::size_t>(cell)]; }
    bool admits(int needed, int row, int column, Word first_open) const {
        return needed <= table_[static_cast<std::size_t>(row * n_ + column)] &&
               needed <= king_room(board_, n_, row, column, first_open, table_);
    }
    void on_enter(Level& /*level*/, int /*cell*/) {}
    Verdict verdict(Level& /*level*/, int cell, int needed) { return table_verdict(table_, cell, needed); }
    void put(Level& /*level*/, int /*cell*/, int /*needed*/) {}
    bool holds(int /*needed*/) const { return true; }
    void take_back(Level& /*level*/) {}
    template <class Frames>
    std::size_t look_back(Frames& frames, const Walk& /*walk*/, int /*needed_on_first*/) {
        return frames.size();
    }
    void leave(Level& /*level*/, std::size_t /*index*/, const Walk& /*walk*/) {}

    // The rest of the walk from after `cell` has too little room for what
    // is still needed past a figure on it; every later cell has less.
    static Verdict table_verdict(const std::vector<int>& table, int cell, int needed) {
        return table[static_cast<std::size_t>(cell) + 1] < needed - 1 ? Verdict::leave_level : Verdict::take_cell;
    }

private:
    int n_;
    const Position& board_;
    std::vector<int> own_table_;  // built here only where none is shared
    const std::vector<int>& table_;
};

// The room of knights: the table for the empty board, and where the walk
// needs it the exact room of the cells still open (search/knight_room.h):
// the cells the walk has not passed that no knight standing attacks, and a
// maximum matching of them. Keeping it costs about one augmenting search
// per cell closed, which pays only where the walk would otherwise enter
// levels that lead to no result. It is kept
// - from the start, for a search that wants at least three quarters of what
//   fits on one colour of the cells open there, with the matching from the
//   level where the margin falls to two;
// - and in any search once the walk has entered more than dead_work_limit
//   levels since its last result (or its start): it is then built for every
//   level standing, with the matching from the level where the margin is
//   small, and kept until the walk climbs above the outermost level entered
//   since that result with a result found below it.
class KnightRoomPolicy {
public:
    struct Level {
        KnightRoom::Mark on_entry = 0, before_figure = 0;
        int unpassed = 0;  // the first cell of the walk this level has not closed
    };
    static constexpr const Reach& reach = knight_reach;

    explicit KnightRoomPolicy(const Task& task)
        : n_(task.side),
          board_(task.board),
          table_(shared_or_own(task.tables, &SideTables::knight_room, own_table_,
                               [&] { return knight_room_table(task.side); })),
          dead_work_limit_(dead_work_limit(task.side)) {}

    // What a search of knights costs to start: its open cells, and where
    // the matching is kept from the start, building it.
    std::uint64_t set_up_levels() const {
        const auto cells = static_cast<std::uint64_t>(n_) * static_cast<std::uint64_t>(n_);
        return kept_from_start_ ? 16 * cells : cells;
    }

    void start(int cell, int needed) {
        first_cell_ = cell;
        open_from(cell);
        kept_from_start_ = worth_keeping(needed);
        kept_ = kept_from_start_;
        if (kept_) keep_matching_if_tight(cell, needed);
    }

    bool may_hold(int cell, int needed) const { return needed <= table_[static_cast<std::size_t>(cell)]; }
    bool admits(int needed, int row, int column, Word /*first_open*/) const {
        if (needed > table_[static_cast<std::size_t>(row * n_ + column)]) return false;
        return !kept_ || !open_.matching_kept() || needed <= open_.most_knights();
    }

    void on_enter(Level& level, int cell) {
        if (!kept_) return;
        level.on_entry = level.before_figure = open_.mark();
        level.unpassed = cell;
    }

    Verdict verdict(Level& level, int cell, int needed) {
        if (KingRoomPolicy::table_verdict(table_, cell, needed) == Verdict::leave_level) return Verdict::leave_level;
        if (!kept_) return Verdict::take_cell;
        pass_to(level, cell, needed);
        if (open_.matching_kept() && open_.most_knights() < needed) return Verdict::leave_level;
        return Verdict::take_cell;
    }

    // A knight on `cell` closes it and the cells it attacks; the last one
    // needed closes nothing, as the level after it only reports.
    void put(Level& level, int cell, int needed) {
        if (!kept_) return;
        level.before_figure = open_.mark();
        if (needed == 1) return;
        open_.close(cell);
        open_.close_attacked_from(cell);
    }

    /// Whether the knight just put leaves room for the `needed` knights
    /// (itself included).
    bool holds(int needed) const { return !kept_ || !open_.matching_kept() || open_.most_knights() >= needed - 1; }

    void take_back(Level& level) {
        if (kept_) open_.undo_to(level.before_figure);
    }

    // Called with no figure standing on the last level; the first level
    // needs `needed_on_first` knights, each level below one fewer. Returns
    // how many levels, from the first, the room leaves alive: those below
    // are ones it would not have entered.
    template <class Frames>
    std::size_t look_back(Frames& frames, const Walk& walk, int needed_on_first) {
        if (kept_ || walk.levels_since_result() <= dead_work_limit_) return frames.size();
        return keep_for_every_level(frames, walk, needed_on_first);
    }

    // Earned in a search that kept the room from the start, the matching
    // stays to the end: that search's own state without it is not logged.
    void leave(Level& level, std::size_t index, const Walk& walk) {
        if (!kept_) return;
        open_.undo_to(level.on_entry);
        if (!earned_ || kept_from_start_ || index != root_) return;
        if (walk.results() > results_when_earned_)
            earned_ = kept_ = false;
        else if (root_ > 0)
            --root_;
    }

private:
    // The dead work that earns the room: a few times what building it for
    // every level costs (the cells, once), so that the room never costs
    // more than a small share of the work it saves. Measured: with 4 n^2 +
    // 256, 6 knight 8 and 20 knight 3 never earn it, 6 knight 10 to 13 earn
    // it on a few dead ends and walk fewer levels for it, and the largest
    // gap between results stays below 16 n^2 + 256 on every board to 8 x 8.
    static std::uint64_t dead_work_limit(int n) {
        const auto cells = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
        return 4 * cells + 256;
    }

    // Far from the most that fit, the table for the empty board prunes as
    // much as the search can use while results come: from the start the
    // room is kept only for searches that want at least this share of what
    // fits on one colour of the cells open at the start.
    bool worth_keeping(int needed) const {
        constexpr int share_percent = 75;
        return 100 * static_cast<long long>(needed) >=
               share_percent * static_cast<long long>(open_.one_colour_knights());
    }

    // The walk passes the cells before `cell`: they close, and the matching
    // is kept from here on if the margin has become small.
    void pass_to(Level& level, int cell, int needed) {
        for (; level.unpassed < cell; ++level.unpassed) open_.close(level.unpassed);
        keep_matching_if_tight(cell, needed);
    }

    // While many more cells of one colour are open than knights needed, no
    // bound can prune and the matching is not kept: every level entered
    // then leads to a result, as a knight closes one cell of its own colour
    // and at most four of the other after it. From the level where that
    // margin gets small on, it is kept for every level below.
    void keep_matching_if_tight(int from, int needed) {
        constexpr int margin = 2;
        if (!open_.matching_kept() && static_cast<long long>(needed) + margin >= open_.one_colour_knights())
            open_.keep_matching(from);
    }

    // The open cells for a search that starts at `start`: those from there
    // on that no knight standing attacks.
    void open_from(int start) {
        open_.reset(n_);
        for (int cell = 0; cell < start; ++cell) {
            open_.close(cell);
            if (board_.holds(cell / n_, cell % n_)) open_.close_attacked_from(cell);
        }
    }

    // The room built afresh as a walk that kept it would have kept it down
    // the levels standing, matching included from the first level where
    // the margin is small, each level with its own marks, so that each goes
    // back to its own state when the walk climbs. The walk is on the last
    // level, with no figure of its own standing. It stops at the first
    // figure that leaves too little room: the levels after it are dead, and
    // get marks that leave the room as it is when they end.
    template <class Frames>
    std::size_t keep_for_every_level(Frames& frames, const Walk& walk, int needed_on_first) {
        open_from(first_cell_);
        kept_ = earned_ = true;
        results_when_earned_ = walk.results();
        std::size_t alive = frames.size();
        root_ = alive - 1;
        int start = first_cell_;  // each level starts one cell after the figure before it
        for (std::size_t i = 0; i < frames.size(); ++i) {
            auto& frame = frames[i];
            frame.room.on_entry = frame.room.before_figure = open_.mark();
            frame.room.unpassed = start;
            if (i >= alive) continue;
            // Entered since the last result: none has come since its start.
            if (frame.results_at_start == walk.results()) root_ = std::min(root_, i);
            if (frame.standing < 0) continue;
            const int cell = frame.row * n_ + frame.standing;
            start = cell + 1;
            const int needed = needed_on_first - static_cast<int>(i);
            pass_to(frame.room, cell, needed);
            put(frame.room, cell, needed);
            if (!holds(needed)) alive = i + 1;
        }
        root_ = std::min(root_, alive - 1);
        return alive;
    }

    int n_;
    const Position& board_;
    std::vector<int> own_table_;     // built here only where none is shared
    const std::vector<int>& table_;  // knight_room_table()
    std::uint64_t dead_work_limit_;
    int first_cell_ = 0;  // where the search starts
    KnightRoom open_;     // the cells still open, while kept_
    bool kept_ = false;
    bool kept_from_start_ = false;
    bool earned_ = false;   // kept because the walk earned it
    std::size_t root_ = 0;  // the outermost level it was earned for
    std::uint64_t results_when_earned_ = 0;
};

// One search serves both kinds, with the room of its kind as a policy, so
// that the kind's reach is unrolled into the candidate bits and the kings'
// search carries nothing of the knights'. Its levels are frames on a stack
// of its own rather than calls: a board of side 1000 may hold half a
// million knights, far deeper than the call stack goes. `Parts`: the walk
// may end a level before its last cell (search/task.h: walks_a_part()); a
// walk of the whole board on one thread leaves out what that costs.
template <class Room, bool Parts>
class CellSearch {
public:
    explicit CellSearch(const Task& task)
        : walk_(task), board_(task.board), n_(task.side), amount_(task.amount), room_(task) {}

    /// With `depth` figures standing before (row, column): the first figure
    /// placed from there on, up to the cell before `end`.
    SearchCounts run(int depth, int row, int column, int end) {
        base_depth_ = depth;
        // One frame per figure still needed, and one that reports: taken
        // now, so that a board too large for memory fails before its first
        // result rather than after.
        const long long start = static_cast<long long>(row) * n_ + column;
        const long long cells_left = static_cast<long long>(n_) * n_ - start;
        frames_.reserve(static_cast<std::size_t>(std::clamp<long long>(amount_ - depth, 0, cells_left) + 1));
        room_.start(static_cast<int>(start), amount_ - depth);
        walk_.costs_to_set_up(room_.set_up_levels());
        enter(depth, row, column, end);
        while (!frames_.empty()) {
            if (!walk_.go_on()) {
                unwind();
                break;
            }
            if constexpr (Parts)
                if (walk_.split_wanted()) [[unlikely]]
                    offer_rest();
            Frame& frame = frames_.back();
            if (frame.standing >= 0) {
                take_back(frame);
                // Back from a level below that was walked and left: the
                // room may have been earned.
                if (const std::size_t alive =
                        left_a_level() ? room_.look_back(frames_, walk_, amount_ - base_depth_) : frames_.size();
                    alive < frames_.size()) {
                    while (frames_.size() > alive) {
                        if (frames_.back().standing >= 0) take_back(frames_.back());
                        leave();
                    }
                    continue;
                }
            }
            const int column = next_candidate(frame);
            if (column < 0) {
                leave();
                continue;
            }
            const int depth_now = base_depth_ + static_cast<int>(frames_.size()) - 1;
            const int cell = frame.row * n_ + column;
            const int needed = amount_ - depth_now;
            if (room_.verdict(frame.room, cell, needed) == Verdict::leave_level) {
                leave();
                continue;
            }
            if (!walk_.admits(cell, depth_now)) continue;
            put(frame, column, needed);
            if (room_.holds(needed) && (!Parts || !walk_.cut_at(depth_now + 1)))
                enter(depth_now + 1, (cell + 1) / n_, (cell + 1) % n_, no_end);
        }
        return walk_.counts();
    }

private:
    // One level: the column of `row` its figure stands on (-1 for none), the
    // candidates of its current row and word not yet tried, the cell its
    // walk ends before, and what the room keeps for it.
    struct Frame {
        int row, word, standing;
        Word candidates;
        int end;
        std::uint64_t results_at_start, levels_at_start;
        typename Room::Level room;
    };

    // Every level starts one cell after the figure placed last; for kings
    // that walks the same cells as starting on the king placed last, whose
    // own test rejects that cell. A placement is complete on entry to the
    // level after its last figure; every extension of it would hold too
    // many figures.
    [[gnu::always_inline]] void enter(int depth, int row, int column, int end) {
        if (!walk_.enter_level()) return;
        if (depth == amount_) {
            walk_.report();
            return;
        }
        const int needed = amount_ - depth;
        if (needed < 0 || row >= n_) return;
        const int word = column / word_bits;
        const Word candidates = free_in_row(Room::reach, board_, n_, row, word) & ~low_bits(column % word_bits);
        if (!room_.admits(needed, row, column, candidates)) return;
        const int cell = row * n_ + column;
        frames_.push_back({row, word, -1, candidates, end, walk_.results(), walk_.levels(), {}});
        room_.on_enter(frames_.back().room, cell);
    }

    // A figure on `column` of the frame's row, the `needed`-th from the
    // last, and its undoing.
    void put(Frame& frame, int column, int needed) {
        frame.standing = column;
        board_.place(frame.row, column);
        room_.put(frame.room, frame.row * n_ + column, needed);
    }
    void take_back(Frame& frame) {
        board_.remove(frame.row, frame.standing);
        room_.take_back(frame.room);
        frame.standing = -1;
    }

    // True once after a level has ended.
    bool left_a_level() { return std::exchange(level_left_, false); }

    // The level ends, with no figure of its own standing.
    void leave() {
        level_left_ = true;
        room_.leave(frames_.back().room, frames_.size() - 1, walk_);
        walk_.level_done(frames_.back().results_at_start);
        frames_.pop_back();
    }

    // The search is to end: every figure standing comes off, level by level.
    void unwind() {
        while (!frames_.empty()) {
            if (frames_.back().standing >= 0) take_back(frames_.back());
            leave();
        }
    }

    // Moves the frame to its next candidate cell, in row-major order, and
    // returns its column in the frame's row; -1 at the end of its walk.
    int next_candidate(Frame& frame) const {
        while (frame.candidates == 0) {
            if (++frame.word == words_for(n_)) {
                frame.word = 0;
                if (++frame.row == n_) return -1;
            }
            frame.candidates = free_in_row(Room::reach, board_, n_, frame.row, frame.word);
        }
        const int column = frame.word * word_bits + std::countr_zero(frame.candidates);
        frame.candidates &= frame.candidates - 1;
        if constexpr (!Parts) return column;
        return frame.row * n_ + column < frame.end ? column : -1;
    }

    // Another worker may take the untried rest of the levels down to one
    // with its figure standing: the cells after each figure. Those levels
    // then end there.
    [[gnu::noinline]] void offer_rest() {
        const auto rest = [&](int i) -> Walk::Rest {
            const Frame& frame = frames_[static_cast<std::size_t>(i)];
            const int next = frame.row * n_ + frame.standing + 1;
            if (frame.standing < 0 || next >= frame.end || next >= n_ * n_) return {};
            return {{next, frame.end}, frame.levels_at_start, room_.may_hold(next, amount_ - base_depth_ - i)};
        };
        const auto through = [&](int i) {
            const Frame& frame = frames_[static_cast<std::size_t>(i)];
            return cells_standing_before(board_, n_, frame.row * n_ + frame.standing + 1);
        };
        const auto cut = [&](int i, int key) { frames_[static_cast<std::size_t>(i)].end = key; };
        walk_.offer_rest(static_cast<int>(frames_.size()), rest, through, cut);
    }

    static constexpr int no_end = KeyRange{}.end;

    Walk walk_;
    Position& board_;
    const int n_;
    const int amount_;
    Room room_;
    std::vector<Frame> frames_;
    int base_depth_ = 0;
    bool level_left_ = false;
};

}  // namespace

namespace {

template <class Room>
SearchCounts cells_from(const Task& task, int depth, int row, int column) {
    if (walks_a_part(task)) return CellSearch<Room, true>(task).run(depth, row, column, task.keys.end);
    return CellSearch<Room, false>(task).run(depth, row, column, task.keys.end);
}

}  // namespace

SearchCounts king(const Task& task, int depth, int row, int column) {
    return cells_from<KingRoomPolicy>(task, depth, row, column);
}
SearchCounts knight(const Task& task, int depth, int row, int column) {
    return cells_from<KnightRoomPolicy>(task, depth, row, column);
}

// The level after the last figure standing: for kings on that figure's own
// cell, for knights on the cell after it; on the empty board, the first
// cell; and no earlier than the task's first key.
SearchCounts place_kings(const Task& task) {
    const std::vector<int> standing = cells_standing(task.board, task.side);
    const int start = std::max(standing.empty() ? 0 : standing.back(), task.keys.begin);
    return king(task, static_cast<int>(standing.size()), start / std::max(task.side, 1),
                start % std::max(task.side, 1));
}
SearchCounts place_knights(const Task& task) {
    const std::vector<int> standing = cells_standing(task.board, task.side);
    const int start = std::max(standing.empty() ? 0 : standing.back() + 1, task.keys.begin);
    return knight(task, static_cast<int>(standing.size()), start / std::max(task.side, 1),
                  start % std::max(task.side, 1));
}

namespace {

bool room_holds(const std::vector<int>& room, int key, int needed) {
    if (room.empty()) return true;
    return needed <= (key < static_cast<int>(room.size()) ? room[static_cast<std::size_t>(key)] : 0);
}

}  // namespace

bool kings_may_hold(const SideTables& tables, int /*side*/, int key, int needed) {
    return room_holds(tables.king_room, key, needed);
}
bool knights_may_hold(const SideTables& tables, int /*side*/, int key, int needed) {
    return room_holds(tables.knight_room, key, needed);
}

int cell_key(int cell, int /*side*/) { return cell; }
int cell_keys(int side) { return side * side; }

void prepare_kings(SideTables& tables, int side) { tables.king_room = king_room_table(side); }
void prepare_knights(SideTables& tables, int side) { tables.knight_room = knight_room_table(side); }

}  // namespace chess
