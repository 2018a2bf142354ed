// The ordered writer: every block reaches both outputs whole, in the order
// of the segments and numbered in it, whatever the searches guessed and
// however their chunks interleave; a segment cut short ends both outputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "outputs/channel.h"
#include "writer/ordered_writer.h"

namespace chess {
namespace {

std::string file_text(FILE* file) {
    std::string text(static_cast<std::size_t>(::lseek(::fileno(file), 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(::fileno(file), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return text;
}

// Both outputs of one listing, each a temporary file behind a channel.
struct Outputs {
    FILE* results = std::tmpfile();
    FILE* console = std::tmpfile();
    Channel results_channel, console_channel;
    OrderedWriter writer;

    Outputs() {
        EXPECT_TRUE(results != nullptr && console != nullptr);
        results_channel.attach(::fileno(results), false);
        console_channel.attach(::fileno(console), false);
        writer.aim_at(&results_channel, &console_channel);
    }
    ~Outputs() {
        std::fclose(results);
        std::fclose(console);
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
};

// The blocks of a board of side 2 with one figure on `cell`, numbered from
// `first`: what a search of that board reports.
std::string blocks_for(const std::vector<int>& cells, std::uint64_t first) {
    std::string text;
    for (const int cell : cells)
        text += format_block(
            2, [cell](int r, int c) { return r * 2 + c == cell; }, " + ", first++);
    return text;
}

// A search's reports of `cells` (repeated `times`) into `sink`.
void report_cells(BlockSink& sink, Position& board, const std::vector<int>& cells, int times) {
    for (int t = 0; t < times; ++t)
        for (const int cell : cells) {
            board.place(cell / 2, cell % 2);
            sink.report(board);
            board.remove(cell / 2, cell % 2);
        }
}

// Three searches fill three segments of the order from three threads, the
// later ones first and far more than a chunk each, so that each guesses
// its numbers wrong and has to wait for the head: the outputs hold every
// block once, in the segments' order, numbered 1, 2, ... throughout.
TEST(OrderedWriterTest, BlocksComeInTheSegmentsOrderNumberedInIt) {
    Outputs out;
    Segment* first = out.writer.first_segment(0);
    Segment& third = out.writer.insert_after(*first);
    Segment& second = out.writer.insert_after(*first);
    constexpr int times = 2500;  // some 2 MB a segment
    const std::vector<std::vector<int>> cells = {{0, 1}, {2}, {3, 0, 1}};
    const std::vector<Segment*> segments = {first, &second, &third};
    std::vector<std::thread> searches;
    for (int s = 2; s >= 0; --s)
        searches.emplace_back([&, s] {
            Position board;
            board.reset(2);
            BlockSink sink(out.writer, *segments[static_cast<std::size_t>(s)]);
            report_cells(sink, board, cells[static_cast<std::size_t>(s)], times);
            sink.finish(true);
        });
    for (std::thread& search : searches) search.join();
    out.writer.write_out();
    std::string expected;
    std::uint64_t number = 1;
    for (const auto& segment_cells : cells)
        for (int t = 0; t < times; ++t) {
            expected += blocks_for(segment_cells, number);
            number += segment_cells.size();
        }
    EXPECT_EQ(out.writer.numbered(), number - 1);
    EXPECT_TRUE(file_text(out.results) == expected) << "the results file differs";
    EXPECT_TRUE(file_text(out.console) == expected) << "the console differs";
}

// A segment cut short ends the listing: what comes after it in the order
// is not written, even when it is complete.
TEST(OrderedWriterTest, ASegmentCutShortEndsBothOutputs) {
    Outputs out;
    Segment* first = out.writer.first_segment(0);
    Segment& second = out.writer.insert_after(*first);
    Segment& third = out.writer.insert_after(second);
    Position board;
    board.reset(2);
    BlockSink later(out.writer, third);
    report_cells(later, board, {3}, 10);
    later.finish(true);
    BlockSink cut(out.writer, second);
    report_cells(cut, board, {2}, 1);
    cut.finish(false);
    BlockSink head(out.writer, *first);
    report_cells(head, board, {0, 1}, 1);
    head.finish(true);
    out.writer.write_out();
    const std::string expected = blocks_for({0, 1, 2}, 1);
    EXPECT_EQ(file_text(out.results), expected);
    EXPECT_EQ(file_text(out.console), expected);
}

// A listing small enough for one chunk is written by the thread that asks
// for it, with no thread of the writer's started: numbered on from what
// came before.
TEST(OrderedWriterTest, ASmallListingIsWrittenWhereItIsAskedFor) {
    Outputs out;
    Segment* first = out.writer.first_segment(41);
    Position board;
    board.reset(2);
    BlockSink sink(out.writer, *first);
    report_cells(sink, board, {1, 2}, 1);
    sink.finish(true);
    out.writer.write_out();
    EXPECT_EQ(file_text(out.results), blocks_for({1, 2}, 42));
    EXPECT_EQ(out.writer.numbered(), 43U);
}

}  // namespace
}  // namespace chess
