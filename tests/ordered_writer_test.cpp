// The ordered writer: every block reaches both outputs whole, in the order
// of the streams and numbered in it, however their chunks interleave; a stream cut short ends both outputs,
// and so does the end of both outputs; without threads of its own, the
// writer writes from the searching thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "outputs/channel.h"
#include "signals/stop.h"
#include "workers/block_sink.h"
#include "writer/ordered_writer.h"

namespace chess {
namespace {

std::string file_text(FILE* file) {
    std::string text(static_cast<std::size_t>(::lseek(::fileno(file), 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(::fileno(file), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return text;
}

OrderedWriter::Aim aimed_at(Channel* results, Channel* console, std::uint64_t before = 0) {
    OrderedWriter::Aim aim;
    aim.results_file = results;
    aim.console = console;
    aim.numbered_before = before;
    return aim;
}

// Both outputs of one listing, each a temporary file behind a channel, and
// the writer aimed at them, the blocks before the listing's `before`.
struct Outputs {
    FILE* results = std::tmpfile();
    FILE* console = std::tmpfile();
    Channel results_channel, console_channel;
    std::unique_ptr<OrderedWriter> writer;

    explicit Outputs(std::uint64_t before = 0) {
        EXPECT_TRUE(results != nullptr && console != nullptr);
        results_channel.attach(::fileno(results), false);
        console_channel.attach(::fileno(console), false);
        writer = std::make_unique<OrderedWriter>(aimed_at(&results_channel, &console_channel, before));
    }
    ~Outputs() {
        writer.reset();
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

// What a sink behind the head keeps: here everything, so that nothing
// waits; its chunks go out when full.
const ListingPolicy full_chunks(steady_clock(), {1, {}, std::chrono::hours(1)});
const BlockSink::Limits keeps_all{
    {OrderedWriter::largest_chunk, OrderedWriter::largest_chunk, std::size_t{1} << 30}, false, 2, &full_chunks, {}};

// A search's reports of `cells` (repeated `times`) into a new sink of
// `stream`, then its end.
void report_cells(OrderedWriter& writer, Stream& stream, const std::vector<int>& cells, int times,
                  bool complete = true) {
    Position board;
    board.reset(2);
    BlockSink sink(writer, stream, keeps_all);
    for (int t = 0; t < times; ++t)
        for (const int cell : cells) {
            board.place(cell / 2, cell % 2);
            sink.report(board);
            board.remove(cell / 2, cell % 2);
        }
    sink.finish(complete);
}

// The blocks of `cells` repeated `times` for each stream in turn, numbered
// from `first`.
std::string in_order(const std::vector<std::vector<int>>& cells, int times, std::uint64_t first = 1) {
    std::string expected;
    for (const auto& stream_cells : cells)
        for (int t = 0; t < times; ++t) {
            expected += blocks_for(stream_cells, first);
            first += stream_cells.size();
        }
    return expected;
}

// Three searches fill three streams of the order from three threads, the
// later ones first and far more than a chunk each, across powers of ten:
// the outputs hold every block once, in the streams' order, numbered 1,
// 2, ... throughout.
TEST(OrderedWriterTest, BlocksComeInTheStreamsOrderNumberedInIt) {
    Outputs out;
    Stream& first = out.writer->first();
    Stream& third = out.writer->insert_after(first);
    Stream& second = out.writer->insert_after(first);
    constexpr int times = 2500;  // some 2 MB a stream
    const std::vector<std::vector<int>> cells = {{0, 1}, {2}, {3, 0, 1}};
    const std::vector<Stream*> streams = {&first, &second, &third};
    std::vector<std::thread> searches;
    for (int s = 2; s >= 0; --s)
        searches.emplace_back([&, s] {
            report_cells(*out.writer, *streams[static_cast<std::size_t>(s)], cells[static_cast<std::size_t>(s)], times);
        });
    for (std::thread& search : searches) search.join();
    out.writer->write_out();
    const std::string expected = in_order(cells, times);
    EXPECT_EQ(out.writer->numbered(), 6U * times);
    EXPECT_TRUE(file_text(out.results) == expected) << "the results file differs";
    EXPECT_TRUE(file_text(out.console) == expected) << "the console differs";
}

// A console that takes a little at a time (a small pipe, left non-blocking,
// read in odd bites) takes each write in part, stopping between a block and its number or
// inside either: it gets the same bytes as the results file.
TEST(OrderedWriterTest, AConsoleThatTakesALittleAtATimeGetsEveryByte) {
    int pipe_ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK), 0);  // a write takes what fits, not all
    FILE* results = std::tmpfile();
    ASSERT_NE(results, nullptr);
    std::string console_text;
    std::thread reader([&] {
        char bite[211];
        for (ssize_t n; (n = ::read(pipe_ends[0], bite, sizeof bite)) > 0;)
            console_text.append(bite, static_cast<std::size_t>(n));
    });
    {
        Channel results_channel, console_channel;
        results_channel.attach(::fileno(results), false);
        console_channel.attach(pipe_ends[1], false);
        OrderedWriter writer(aimed_at(&results_channel, &console_channel, 97));
        Stream& first = writer.first();
        Stream& second = writer.insert_after(first);
        report_cells(writer, second, {3, 1}, 700);
        report_cells(writer, first, {0, 2, 1}, 700);
        writer.write_out();
        writer.end();
        EXPECT_EQ(console_channel.error(), 0);
    }
    ::close(pipe_ends[1]);
    reader.join();
    ::close(pipe_ends[0]);
    const std::string expected = in_order({{0, 2, 1}, {3, 1}}, 700, 98);
    EXPECT_TRUE(file_text(results) == expected) << "the results file differs";
    EXPECT_TRUE(console_text == expected) << "the console differs";
    std::fclose(results);
}

// A stream cut short ends the listing: what comes after it in the order is
// not written, even when it is complete.
TEST(OrderedWriterTest, AStreamCutShortEndsBothOutputs) {
    Outputs out;
    Stream& first = out.writer->first();
    Stream& second = out.writer->insert_after(first);
    Stream& third = out.writer->insert_after(second);
    report_cells(*out.writer, third, {3}, 10);
    report_cells(*out.writer, second, {2}, 1, false);
    report_cells(*out.writer, first, {0, 1}, 1);
    out.writer->write_out();
    const std::string expected = blocks_for({0, 1, 2}, 1);
    EXPECT_EQ(file_text(out.results), expected);
    EXPECT_EQ(file_text(out.console), expected);
    EXPECT_TRUE(out.writer->cut_short());
}

// The blocks are numbered on from those the outputs hold already; a stream
// merged into the one before it takes no place in the order.
TEST(OrderedWriterTest, NumbersGoOnFromWhatCameBefore) {
    Outputs out(41);
    Stream& first = out.writer->first();
    out.writer->insert_after(first);
    out.writer->merge_next(first);
    report_cells(*out.writer, first, {1, 2}, 1);
    out.writer->write_out();
    EXPECT_EQ(file_text(out.results), blocks_for({1, 2}, 42));
    EXPECT_EQ(out.writer->numbered(), 43U);
}

// The numbers the writer puts in, for a stream filled behind the head, go
// on across a carry at a chunk's first block or inside it, up to the widest
// numbers there are.
TEST(OrderedWriterTest, NumbersPutInByTheWriterCarryAcrossEveryWidth) {
    // The blocks before the listing: the first block behind the head is
    // numbered 2, 9, 10, 99, 988, nineteen nines (the next has twenty
    // digits), and near the largest number of 64 bits.
    const std::vector<std::uint64_t> befores = {
        0, 7, 8, 97, 986, 9'999'999'999'999'999'997U, 18'446'744'073'709'551'000U};
    for (const std::uint64_t before : befores) {
        Outputs out(before);
        Stream& first = out.writer->first();
        Stream& second = out.writer->insert_after(first);
        report_cells(*out.writer, second, {1, 2, 3}, 10);  // behind the head: numbered as it goes out
        report_cells(*out.writer, first, {0}, 1);
        out.writer->write_out();
        const std::string expected = in_order({{0}}, 1, before + 1) + in_order({{1, 2, 3}}, 10, before + 2);
        EXPECT_TRUE(file_text(out.results) == expected) << before;
        EXPECT_TRUE(file_text(out.console) == expected) << before;
    }
}

// Where neither output can take more, the listing ends: the searches are
// told, and nothing waits.
TEST(OrderedWriterTest, TheListingEndsWhenNeitherOutputTakesMore) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    Channel console;
    console.attach(full, false);
    OrderedWriter writer(aimed_at(nullptr, &console));
    Stream& first = writer.first();
    Position board;
    board.reset(2);
    BlockSink sink(writer, first, keeps_all);
    board.place(0, 0);
    bool goes_on = true;
    for (int i = 0; i < 100000 && goes_on; ++i) goes_on = sink.report(board);
    board.remove(0, 0);
    EXPECT_FALSE(goes_on);
    sink.finish(false);
    writer.write_out();
    EXPECT_TRUE(writer.nowhere_left());
    EXPECT_EQ(console.error(), ENOSPC);
    writer.end();
    ::close(full);
}

// Where the writer's threads cannot start, the one search that fills the
// head writes each chunk as it hands it over.
TEST(OrderedWriterTest, WithoutThreadsTheSearchWrites) {
    limit_thread_starts(0);
    {
        Outputs out;
        EXPECT_FALSE(out.writer->threaded());
        report_cells(*out.writer, out.writer->first(), {0, 1, 2, 3}, 3000);
        out.writer->write_out();
        EXPECT_TRUE(file_text(out.results) == in_order({{0, 1, 2, 3}}, 3000));
        EXPECT_TRUE(file_text(out.console) == in_order({{0, 1, 2, 3}}, 3000));
    }
    limit_thread_starts(-1);
}

}  // namespace
}  // namespace chess
