#include "workers/producer.h"

#include <algorithm>

#include "board/reporter.h"
#include "signals/stop.h"

namespace chess {

namespace {

// Each placement of the first figures, counted or handed on; the walk ends
// once `take` declines. The figures are cells in key order.
class Prefixes final : public Reporter {
public:
    Prefixes(const Cutting& cutting, const std::function<bool(Part, std::size_t)>& take)
        : cutting_(cutting), take_(take) {}

    bool report(Position& board) override {
        const PartsOf& parts = cutting_.parts;
        std::vector<int> cells = cells_standing(board, parts.side);
        std::sort(cells.begin(), cells.end(), [&](int a, int b) {
            return parts.walker.key_of(a, parts.side) < parts.walker.key_of(b, parts.side);
        });
        return take_(Part::extending(std::move(cells)), found_++);
    }
    std::size_t found() const { return found_; }

private:
    const Cutting& cutting_;
    const std::function<bool(Part, std::size_t)>& take_;
    std::size_t found_ = 0;
};

// The walk cut at `depth` figures, pruning all the same for the whole
// amount, so that nearly every placement it hands on leads to a result.
std::size_t walk_cut(const Cutting& cutting, int depth, const std::function<bool(Part, std::size_t)>& take) {
    Prefixes prefixes(cutting, take);
    const PartsOf& parts = cutting.parts;
    Task task{parts.side, parts.amount, prefixes, *cutting.board, parts.tables, cutting.looks};
    task.cut_depth = depth;
    parts.walker.place(task);
    return prefixes.found();
}

}  // namespace

// A walk cut at one depth that finds none has no deeper prefixes either.
int cut_depth(const Cutting& cutting, std::size_t enough) {
    int depth = 0;
    for (int d = 1; d < cutting.parts.amount; ++d) {
        const std::size_t found =
            walk_cut(cutting, d, [&](const Part&, std::size_t index) { return index + 1 < enough; });
        depth = d;
        if (found >= enough || found == 0 || stop_asked()) break;
    }
    return depth;
}

void cut_ahead(const Cutting& cutting, int depth, const std::function<bool(Part, std::size_t)>& take) {
    if (depth == 0) {
        take(Part::extending({}), 0);
        return;
    }
    walk_cut(cutting, depth, take);
}

}  // namespace chess
