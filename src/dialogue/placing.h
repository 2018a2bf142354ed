// Action 2, the placing of figures: every placement of the amount asked for
// on the whole board, listed as result blocks or only counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/task.h"
#include "workers/part.h"

namespace chess {

/// What action 2 does with the placements it finds.
enum class Placements {
    list,   // each as a block on the console and in the results file
    count,  // only their number, "Placements: N", on the console
};

/// Which part of a count: part `index` (from 1) of `count`, counted apart.
struct CountPart {
    int index = 1;
    int count = 1;
    bool named = false;  // given with --part: the count's output says which part it is, and of what
};

/// What action 2 is to do, as the command line says.
struct PlacingOptions {
    Placements placements = Placements::list;
    int jobs = 1;         // threads that search at most, the main one included
    CountPart part{};     // the part of a count to count
    bool unique = false;  // one placement of each class of the board's symmetries
};

/// The pieces each part of a count is cut into, the same on every machine:
/// a part is every so many of the placements of the first few figures.
inline constexpr int pieces_per_part = 64;

/// A kind of figure: its word, the closed formula of its maximum on a board
/// of side n, its search (every placement that extends the figures
/// standing) with its order of keys, what that search shares between
/// workers, and the address space per cell that a run of that search takes
/// at most (see dialogue/run.cpp).
struct Figure {
    std::string_view word;
    std::int64_t (*max)(std::int64_t n);
    SearchCounts (*place)(const Task& task);
    int (*key_of)(int cell, int side);
    int (*keys_of)(int side);
    bool (*may_hold)(const SideTables& tables, int side, int key, int needed);
    // What a search of a part costs to set up, in search levels, on a board
    // of side n: about a row, or the cells for the knights' open cells.
    bool sets_up_every_cell;
    void (*prepare)(SideTables& tables, int side);  // nullptr: nothing to share
    std::uint64_t bytes_per_cell;
    // The count of placements of an amount on a board of side n, in
    // decimal, where a method needs no walk; nullptr or nothing: the walk
    // counts them.
    std::optional<std::string> (*count)(int n, int amount, int jobs);
    // Whether the mirror image of a placement is another placement whose
    // first figure stands on the other half of the board: then half the
    // walk counts them all.
    bool mirrored;
    // A walk that counts the placements faster than `place`, handing no
    // part of itself on (its count is cut into pieces ahead); nullptr: none.
    SearchCounts (*count_walk)(const Task& task);
    // `place` reporting the first member of each class of the board's
    // symmetries alone, and each once for every member of its class.
    SearchCounts (*place_first_members)(const Task& task);
    SearchCounts (*place_weighed)(const Task& task);
    // The count of classes of placements, where a method needs no walk, as
    // `count` for placements; nullptr or nothing: the walk of first members.
    std::optional<std::string> (*count_classes)(int n, int amount, int jobs);
    // The decimal logarithm of a sound lower bound on the placements of an
    // amount on a board of side n (-infinity: none); nullptr: none known.
    double (*least_log10)(int n, int amount);

    Walker walker() const { return {place, key_of, keys_of, may_hold}; }
};

/// Runs the search of `figure` on the board of side SIZE for `quantity`
/// figures, on up to options.jobs threads, doing with each placement what
/// options.placements says, with the progress line kept while it runs. A
/// stop signal ends the run from here (end_if_asked()). False where it
/// found no placement (for a part of a count: where the whole has none).
bool place_figures(const Figure& figure, const PlacingOptions& options);

/// The threads a search of `figure` on a board of side n may take, at most
/// `jobs`: each keeps a search of its own, and together they stay within a
/// bound on the memory they add.
int threads_for(const Figure& figure, int n, int jobs);

}  // namespace chess
