// Which subtrees a search hands on while workers wait for one.
#pragma once

#include <vector>

#include "search/task.h"
#include "workers/work.h"

namespace chess {

class ParallelSearch;

/// The splitter of one search: the rest of its work, as it offers it, goes
/// to a waiting worker, with the part of the output after everything the
/// search itself still reports.
class DonatingSplitter final : public Splitter {
public:
    /// For the search of the whole board (`root`), or of a part handed on,
    /// on the main thread or not.
    DonatingSplitter(ParallelSearch& run, SearchOutput& output, bool root, bool main_thread);

    bool take(std::vector<int> prefix, KeyRange keys, bool last) override;
    void resume(bool whole) override { output_.resume(whole); }
    bool taking() const override;
    bool hands_on() const override;
    bool near() const override { return output_.near(); }
    void look(int first, int keys) override;

private:
    ParallelSearch& run_;
    SearchOutput& output_;
    bool root_;  // the search of the whole board, on the main thread
    bool main_thread_;
};

}  // namespace chess
