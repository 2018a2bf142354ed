#include "workers/parts.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "board/position.h"
#include "board/reporter.h"

namespace chess {

namespace {

// Keeps the figures of every placement it is handed.
class Prefixes final : public Reporter {
public:
    Prefixes(int side, std::size_t enough) : side_(side), enough_(enough) {}
    bool report(Position& board) override {
        found.push_back(cells_standing(board, side_));
        return true;
    }
    bool enough() const { return found.size() >= enough_; }

    std::vector<std::vector<int>> found;

private:
    int side_;
    std::size_t enough_;
};

}  // namespace

// The placements of d figures are found by the search itself, cut at d
// figures and pruning for the whole amount, so that nearly every one leads
// to a result: the first d figures of every placement are one of them, as
// they stand in the search's order.
std::vector<Job> jobs_of_part(PlaceFigures place, int side, int amount, const SideTables& tables, Part part,
                              std::size_t pieces) {
    const std::size_t enough = pieces;
    const auto board = std::make_unique<Position>();
    board->reset(side);
    Prefixes prefixes(side, enough);
    prefixes.found.push_back({});  // d = 0: the whole walk
    for (int depth = 1; depth < amount && !prefixes.enough(); ++depth) {
        Prefixes deeper(side, enough);
        Task cut{side, amount, deeper, *board, &tables};
        cut.cut_depth = depth;
        place(cut);
        prefixes = std::move(deeper);
    }
    std::vector<Job> jobs;
    for (std::size_t i = static_cast<std::size_t>(part.index - 1); i < prefixes.found.size();
         i += static_cast<std::size_t>(part.count))
        jobs.push_back({std::move(prefixes.found[i]), {}, nullptr});
    return jobs;
}

std::vector<Job> left_half(std::vector<Job> jobs, int n) {
    std::vector<Job> left;
    for (Job& job : jobs) {
        if (!job.prefix.empty()) {
            if (job.prefix.front() % n < n / 2) left.push_back(std::move(job));
            continue;
        }
        for (int row = 0; row < n; ++row) left.push_back({{}, {row * n, row * n + n / 2}, nullptr});
    }
    return left;
}

}  // namespace chess
