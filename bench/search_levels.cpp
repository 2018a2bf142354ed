// The search's own work for one case, without output: how many results it
// finds and how many search levels it enters for them (the test build's
// count). Usage: search_levels SIZE FIGURE AMOUNT [FIRST_RESULTS]; with
// FIRST_RESULTS it stops after that many results.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"
#include "search/levels.h"
#include "search/search.h"

namespace {

unsigned long long results = 0;
unsigned long long first_results = 0;

void print_counts() { std::printf("%llu %llu\n", results, static_cast<unsigned long long>(chess::levels_entered)); }

void count_result() {
    if (++results == first_results) {
        print_counts();
        std::exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    chess::SIZE = std::atoi(argv[1]);
    const std::string_view figure = argv[2];
    chess::quantity = std::atoi(argv[3]);
    first_results = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
    chess::null_board();
    chess::report_placement = count_result;
    const struct {
        std::string_view word;
        void (*start)();
    } starts[] = {{"king", chess::start_kings},
                  {"queen", chess::start_queens},
                  {"rook", chess::start_rooks},
                  {"bishop", chess::start_bishops},
                  {"knight", chess::start_knights}};
    for (const auto& start : starts)
        if (start.word == figure) start.start();
    print_counts();
    return 0;
}
