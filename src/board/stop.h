// Stopping on a signal, in one place. The handler only notes the signal (and
// arms a timer that wakes any wait after the first one); the program stops at the next safe point (a search level, a
// finished result, a read), where only whole blocks are buffered: it writes them out, says on standard error what the
// results file holds, and ends as the signal would.
#pragma once

#include <chrono>
#include <csignal>

namespace chess {

/// What the handler has noted, and whether the program is already ending.
struct StopState {
    volatile std::sig_atomic_t signal = 0;   // the first stop signal, 0 while none has come
    volatile std::sig_atomic_t signals = 0;  // stop signals so far: a second one cuts the write-out short
    bool ending = false;                     // writing out before the end: nothing more may stop it

    /// Back to "no signal has come", for a harness that holds many runs.
    void reset();
};

inline StopState stop_state;

/// Catches every signal that would end the program by default, except those
/// that report a fault of the program itself and those ignored at start,
/// which stay ignored. SIGXFSZ is ignored: a write beyond the file-size
/// limit then fails like any other write.
void install_stop_handlers();

/// True once a stop signal has come.
inline bool stop_asked() { return stop_state.signal != 0; }

/// Writes out both outputs, says what the results file holds and ends the
/// program as the stop signal would.
[[noreturn]] void stop_now();

/// At a safe point: stops the program if a signal asked it to; otherwise
/// returns at once.
inline void stop_if_asked() {
    if (stop_asked()) [[unlikely]]
        stop_now();
}

/// The console's reader has gone (a pipe into head): a normal end. Writes
/// out the results file and ends quietly as SIGPIPE would; a stop signal
/// already noted ends the program by that signal instead. Returns only when
/// the program is already ending.
void stop_for_gone_reader();

/// Paces one write that a stop may cut short. Before a stop the write waits
/// as long as it takes; after one, it goes on while its reader takes bytes,
/// and gives up after a second without progress or on a second stop signal.
class WritePatience {
public:
    /// True while the write should be tried again.
    bool go_on();
    /// The reader took some bytes.
    void took_bytes();
    /// How long to wait for the descriptor to take bytes, in milliseconds.
    int wait_ms() const { return stopping_ ? 100 : -1; }

    static constexpr std::chrono::milliseconds patience{1000};

private:
    bool stopping_ = false;
    std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace chess
