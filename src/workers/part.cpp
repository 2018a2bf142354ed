#include "workers/part.h"

#include <algorithm>
#include <utility>

namespace chess {

Part Part::extending(std::vector<int> cells, KeyRange keys) {
    const int prefix = static_cast<int>(cells.size());
    return {std::make_shared<const std::vector<int>>(std::move(cells)), prefix, keys};
}

std::vector<Part> left_half(Part part, int n) {
    std::vector<Part> left;
    if (part.prefix > 0) {
        if (part.cell(0) % n < n / 2) left.push_back(std::move(part));
        return left;
    }
    for (int row = 0; row < n; ++row) left.push_back({part.figures, 0, {row * n, row * n + n / 2}});
    return left;
}

PartWalk::PartWalk(const PartsOf& parts, const Part& part)
    : parts_(parts), part_(part), covers_(part.prefix), covers_keys_(part.keys) {}

SearchCounts PartWalk::walk(Task task) {
    const int n = parts_.side;
    for (int i = 0; i < part_.prefix; ++i) task.board.place(part_.cell(i) / n, part_.cell(i) % n);
    task.keys = part_.keys;
    const SearchCounts counts = parts_.walker.place(task);
    for (int i = 0; i < part_.prefix; ++i) task.board.remove(part_.cell(i) / n, part_.cell(i) % n);
    return counts;
}

// What the walk has not reached once it leaves `through`'s figures comes
// after them in key order: later keys for the last of them, then for the
// one before, and so on up to the figure after the part's prefix, whose
// keys the part bounds.
std::vector<Part> PartWalk::hand_on(std::vector<int> through) {
    const Walker& walker = parts_.walker;
    const int n = parts_.side;
    std::sort(through.begin(), through.end(), [&](int a, int b) { return walker.key_of(a, n) < walker.key_of(b, n); });
    const auto figures = std::make_shared<const std::vector<int>>(std::move(through));
    std::vector<Part> rest;
    const int keys = walker.keys_of(n);
    for (int level = static_cast<int>(figures->size()) - 1; level >= covers_; --level) {
        const int begin = walker.key_of((*figures)[static_cast<std::size_t>(level)], n) + 1;
        const int end = std::min(level == covers_ ? covers_keys_.end : KeyRange{}.end, keys);
        if (begin < end && walker.may_hold(*parts_.tables, n, begin, parts_.amount - level))
            rest.push_back({figures, level, {begin, end}});
    }
    covers_ = static_cast<int>(figures->size());
    covers_keys_ = {};
    return rest;
}

}  // namespace chess
