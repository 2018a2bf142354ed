// Which of a node's keys the search of its next figure covers. On a large
// board a node's children number up to a million, far more than a probe
// can afford at every node it keeps: the search then covers one window of
// the keys, picked at random, and the probe weighs what it finds there by
// the inverse of the chance the window had.
#pragma once

#include "estimate/draws.h"
#include "estimate/walk_tree.h"
#include "search/task.h"

namespace chess {

/// The keys a search covers, and the chance they had of being picked: 1
/// for all of them.
struct Window {
    KeyRange keys{};
    double chance = 1;
    bool whole() const { return chance >= 1; }
};

class WindowPicker {
public:
    /// Windows of the keys of a board of side `side` with `keys` keys, used
    /// where a node's keys number more than `window_keys`, and of about that
    /// many keys at most; never where `window_keys` is 0 or less.
    WindowPicker(int side, int keys, int window_keys);

    /// Whether a node whose next figure may take `next` has its children
    /// searched in windows.
    bool windowed(NextKeys next) const;

    /// The window a search from such a node covers, where `after` figures
    /// are still to come after its next one.
    Window pick(NextKeys next, int after, ProbeRandom& random) const;

private:
    int side_, keys_, window_keys_;
};

}  // namespace chess
