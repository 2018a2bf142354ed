#include "dialogue/summing.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "dialogue/dialogue.h"
#include "dialogue/reader.h"
#include "dialogue/status.h"
#include "outputs/output.h"
#include "parts/part_set.h"
#include "signals/stop.h"

namespace chess {

namespace {

// What is read at a time.
constexpr std::size_t chunk_bytes = std::size_t{1} << 16;

// Reads all of `fd` through the reader; errno where a read failed, else 0.
int read_all(int fd, PartReader& reader) {
    FdSource source(fd);
    std::string chunk(chunk_bytes, '\0');
    for (;;) {
        const long n = source.read(chunk.data(), chunk.size());
        if (n == 0) return 0;
        if (n < 0) return errno;
        reader.take(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
}

// A file's name in a message: in quotes, with bytes a terminal does not
// show as themselves (controls) as \xhh.
std::string shown_name(std::string_view name) {
    std::string shown = "'";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            constexpr std::string_view hex = "0123456789abcdef";
            shown.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0xf]);
        } else {
            shown += c;
        }
    }
    return shown + "'";
}

PartsInput read_input(const std::string& name) {
    const bool standard = name == "-";
    PartsInput input;
    input.name = standard ? "standard input" : shown_name(name);
    const int fd = standard ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        input.failure = std::strerror(errno);
        return input;
    }
    PartReader reader(first_console_line);
    const int error = read_all(fd, reader);
    if (!standard) ::close(fd);
    input.read = reader.finish();
    if (error != 0) input.failure = std::strerror(error);
    return input;
}

}  // namespace

// A stop while the inputs are read ends the run as the signal would: there
// is nothing of the sum to keep.
int sum_part_outputs(const std::vector<std::string>& names) {
    std::vector<PartsInput> inputs;
    for (const std::string& name : names.empty() ? std::vector<std::string>{"-"} : names) {
        inputs.push_back(read_input(name));
        if (stop_asked()) end_as(stop_state.signal);
    }
    const PartsSum sum = sum_parts(inputs);
    if (!sum.placements) {
        for (const std::string& fault : sum.faults) tell_error(fault);
        return exit_parts_not_whole;
    }
    attach_console();
    say("Placements: " + *sum.placements + "\n");
    flush_console();
    return outputs_status();
}

}  // namespace chess
