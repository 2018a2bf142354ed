// The search's own work for one case, without output: how many results it
// finds, how many search levels it enters for them, and the most levels
// entered between two results (or before the first, or after the last).
// Usage: search_levels SIZE FIGURE AMOUNT [FIRST_RESULTS]; with
// FIRST_RESULTS it ends the search after that many results.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "board/reporter.h"
#include "board/state.h"
#include "board/store.h"
#include "search/search.h"

namespace {

// Counts nothing itself (the search does); ends the search after `first`
// results, or never for 0.
class FirstResults final : public chess::Reporter {
public:
    explicit FirstResults(unsigned long long first) : first_(first) {}
    bool report(chess::Position& /*board*/) override { return ++seen_ != first_; }

private:
    unsigned long long first_;
    unsigned long long seen_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    chess::SIZE = std::atoi(argv[1]);
    const std::string_view figure = argv[2];
    chess::null_board();
    FirstResults reporter(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0);
    static chess::Position board;
    board.reset(chess::SIZE);
    const chess::Task task{chess::SIZE, std::atoi(argv[3]), reporter, board};
    const struct {
        std::string_view word;
        chess::SearchCounts (*place)(const chess::Task&);
    } searches[] = {{"king", chess::place_kings},
                    {"queen", chess::place_queens},
                    {"rook", chess::place_rooks},
                    {"bishop", chess::place_bishops},
                    {"knight", chess::place_knights}};
    for (const auto& search : searches)
        if (search.word == figure) {
            const chess::SearchCounts counts = search.place(task);
            std::printf("%llu %llu %llu\n", static_cast<unsigned long long>(counts.results),
                        static_cast<unsigned long long>(counts.levels),
                        static_cast<unsigned long long>(counts.largest_gap));
            return 0;
        }
    return 2;
}
