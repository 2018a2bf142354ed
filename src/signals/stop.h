// Stop signals, in one place. The handler only notes the signal (and arms a
// timer that wakes any wait after the first one). Whoever is at a safe point
// looks: a search returns level by level, a read or a write ends the run
// (outputs/output.h: end_if_asked()), with only whole blocks buffered.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>

#include <pthread.h>

namespace chess {

/// What the handler has noted. One object, put back as at start by reset().
struct StopState {
    // Atomic, lock-free, as the output's writer thread reads them too.
    std::atomic<int> signal = 0;   // the first stop signal, 0 while none has come
    std::atomic<int> signals = 0;  // stop requests so far: a second one cuts the write-out short;
                                   // a burst of signals (stop.cpp) is one request

    /// Back to "no signal has come", for a harness that holds many runs.
    void reset();
};

inline StopState stop_state;

/// Catches every signal that would end the program by default, except those
/// that report a fault of the program itself and those ignored at start,
/// which stay ignored. SIGXFSZ is ignored: a write beyond the file-size
/// limit then fails like any other write.
void install_stop_handlers();

/// True once the terminal's window has changed its size (SIGWINCH) since
/// the last call; the handler only notes it. SIGWINCH is caught unless it
/// was ignored at start.
bool window_resized();

/// True once a stop signal has come.
inline bool stop_asked() { return stop_state.signal != 0; }

/// Starts `body(argument)` on a thread of its own with a stack of
/// `stack_bytes`. Every signal is blocked there but the one wake_thread()
/// sends, so that stop signals and the ticks after them stay with the main
/// thread. False if no thread could be made.
bool start_quiet_thread(pthread_t& thread, void* (*body)(void*), void* argument, std::size_t stack_bytes);

/// From now on only the next `starts` threads start, and every one after
/// them fails to, as under a limit on processes; -1 lifts the limit. For
/// tests of a run that cannot start all its threads.
void limit_thread_starts(int starts);

/// Called first by the body of such a thread: lets wake_thread() reach it.
void unblock_thread_wake();

/// Ends a call that `thread` (one of start_quiet_thread()) is blocked in
/// with EINTR, so that it looks at the stop again.
void wake_thread(pthread_t thread);

/// Ends the program as `signal_number` does by default; one that was
/// ignored at start (a SIGPIPE) becomes the exit status the shell would show.
[[noreturn]] void end_as(int signal_number);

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
