// The writer of result blocks: every block reaches both outputs whole and in
// order, whether the search outruns the writer or not, and a stop lets it
// give up on a console whose reader takes nothing while the results file
// still gets every block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "outputs/channel.h"
#include "signals/stop.h"
#include "writer/block_writer.h"

namespace chess {
namespace {

// Block k: its number and then filler, so that a block lost, doubled or
// torn shows; sizes vary, so blocks end anywhere in a buffer.
std::string block(int k) { return "block " + std::to_string(k) + ":" + std::string(100 + k % 700, '.') + "\n"; }

std::string file_text(FILE* file) {
    std::string text(static_cast<std::size_t>(::lseek(::fileno(file), 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(::fileno(file), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return text;
}

// Over 3 MiB of blocks: more than both buffers, so the writer's thread
// takes over.
constexpr int many_blocks = 8000;

// Hands many_blocks blocks to a writer aimed at the two channels and waits
// until it has written them out; the blocks, and whether the writer failed.
struct Handed {
    std::string blocks;
    bool failed;
};
Handed write_through_a_writer(Channel& results, Channel& console) {
    Handed handed{"", false};
    BlockWriter writer;
    writer.aim_at(&results, &console);
    for (int k = 1; k <= many_blocks; ++k) {
        handed.blocks += block(k);
        EXPECT_TRUE(writer.add(block(k))) << "block " << k;
    }
    writer.write_out();
    handed.failed = writer.failed();
    return handed;
}

TEST(BlockWriterTest, EveryBlockReachesBothOutputsWholeAndInOrder) {
    FILE* results = std::tmpfile();
    FILE* console = std::tmpfile();
    ASSERT_TRUE(results != nullptr && console != nullptr);
    Channel results_channel, console_channel;
    results_channel.attach(::fileno(results), false);
    results_channel.keep_whole_pieces();
    console_channel.attach(::fileno(console), false);
    const Handed handed = write_through_a_writer(results_channel, console_channel);
    EXPECT_FALSE(handed.failed);
    const std::string& expected = handed.blocks;
    EXPECT_EQ(results_channel.pieces_out(), static_cast<std::uint64_t>(many_blocks));
    EXPECT_EQ(console_channel.pieces_out(), static_cast<std::uint64_t>(many_blocks));
    EXPECT_TRUE(file_text(results) == expected);
    EXPECT_TRUE(file_text(console) == expected);
    std::fclose(results);
    std::fclose(console);
}

TEST(BlockWriterTest, AfterAStopAConsoleThatTakesNothingIsGivenUpAndTheResultsFileStillGetsAll) {
    FILE* results = std::tmpfile();
    int ends[2];
    ASSERT_TRUE(results != nullptr && ::pipe(ends) == 0);
    Channel results_channel, console_channel;
    results_channel.attach(::fileno(results), false);
    results_channel.keep_whole_pieces();
    console_channel.attach(ends[1], false);  // nobody reads ends[0]
    stop_state.signal = SIGINT;
    stop_state.signals = 1;
    const Handed handed = write_through_a_writer(results_channel, console_channel);
    stop_state.reset();
    EXPECT_TRUE(handed.failed);
    const std::string& expected = handed.blocks;
    EXPECT_EQ(console_channel.error(), EINTR);
    EXPECT_LT(console_channel.pieces_out(), static_cast<std::uint64_t>(many_blocks));
    EXPECT_EQ(results_channel.pieces_out(), static_cast<std::uint64_t>(many_blocks));
    EXPECT_TRUE(file_text(results) == expected);
    std::fclose(results);
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace chess
