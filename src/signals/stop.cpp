#include "signals/stop.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <unistd.h>

namespace chess {

namespace {

// Fixed when the handlers are installed; the handler only reads it.
struct Installation {
    bool ignored_at_start[NSIG] = {};
    // After a stop signal it ticks every tenth of a second with wake_signal,
    // so that no read or write the program is blocked in, or is about to
    // block in, can hold it: each tick ends the call with EINTR.
    timer_t wake_timer{};
    bool has_wake_timer = false;
    int wake_signal = 0;
};

Installation installed;

constexpr itimerspec ticking{{0, 100'000'000}, {0, 100'000'000}};

// Stop signals this close to the first are the same request: `timeout`
// sends one to the program and one to its process group, microseconds
// apart, where a person pressing Ctrl-C twice takes a good deal longer.
constexpr std::int64_t burst_window_ns = 50'000'000;

// When the first stop signal came, for telling a burst from a second
// request; written and read by the handler alone.
std::atomic<std::int64_t> first_signal_ns{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the handler needs a lock-free clock reading");
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free stop counts");

// What wake_thread() sends: no stop signal, ignored by default, so one that
// comes from elsewhere is harmless too.
constexpr int thread_wake_signal = SIGURG;

extern "C" void only_wake(int /*signal_number*/) {}

// Noted by its handler, taken by whoever draws on the terminal.
std::atomic<bool> window_changed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

extern "C" void note_window_change(int /*signal_number*/) { window_changed.store(true, std::memory_order_relaxed); }

// A window's change of size interrupts nothing: its calls resume.
void catch_window_changes() {
    struct sigaction before {};
    if (::sigaction(SIGWINCH, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
    struct sigaction noted {};
    noted.sa_handler = note_window_change;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &noted, nullptr);
}

std::int64_t now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Counts a stop signal: the first, or a later one past the first's burst.
void count_stop_signal(int signal_number) {
    if (stop_state.signal == 0) {
        first_signal_ns = now_ns();
        stop_state.signal = signal_number;
        stop_state.signals = 1;
    } else if (now_ns() - first_signal_ns >= burst_window_ns) {
        stop_state.signals = stop_state.signals + 1;
    }
}

extern "C" void note_stop_signal(int signal_number, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    // A tick only wakes a blocked call; a wake signal that was ignored at
    // start stays ignored; a SIGPIPE that the kernel sent for a write of our
    // own is told by that write's EPIPE, and is no request to stop.
    const bool tick = info->si_code == SI_TIMER;
    const bool own_broken_pipe = signal_number == SIGPIPE && info->si_code == SI_USER && info->si_pid == ::getpid();
    if (!tick && !installed.ignored_at_start[signal_number] && !own_broken_pipe) {
        count_stop_signal(signal_number);
        if (installed.has_wake_timer) ::timer_settime(installed.wake_timer, 0, &ticking, nullptr);
    }
    errno = saved_errno;
}

// The signals whose default action ends the program, but those that report
// a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS), SIGXFSZ and the real-time signals, which are caught
// apart (install_stop_handlers).
constexpr int fixed_stop_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
                                      SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGPWR,  SIGSTKFLT};

// Catches `signal_number` unless it was ignored at start; the wake signal
// is caught in any case, since the ticks need it.
void catch_signal(int signal_number, const struct sigaction& action) {
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) != 0) return;
    installed.ignored_at_start[signal_number] = before.sa_handler == SIG_IGN;
    if (installed.ignored_at_start[signal_number] && signal_number != installed.wake_signal) return;
    ::sigaction(signal_number, &action, nullptr);
}

void make_wake_timer() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = installed.wake_signal;
    installed.has_wake_timer = ::timer_create(CLOCK_MONOTONIC, &event, &installed.wake_timer) == 0;
    sigset_t wake{};
    sigemptyset(&wake);
    sigaddset(&wake, installed.wake_signal);
    ::sigprocmask(SIG_UNBLOCK, &wake, nullptr);
}

}  // namespace

void StopState::reset() {
    signal = 0;
    signals = 0;
}

// The handlers are installed before anything is written, so that whether a
// signal was ignored at start is known on every path.
void end_as(int signal_number) {
    if (!installed.ignored_at_start[signal_number]) {
        std::signal(signal_number, SIG_DFL);
        sigset_t only{};
        sigemptyset(&only);
        sigaddset(&only, signal_number);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(signal_number);
    }
    ::_exit(128 + signal_number);
}

void install_stop_handlers() {
    installed.wake_signal = SIGRTMIN;
    struct sigaction action {};
    action.sa_sigaction = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked read or write returns, so the stop is seen
    for (const int signal_number : fixed_stop_signals) catch_signal(signal_number, action);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) catch_signal(signal_number, action);
    make_wake_timer();
    std::signal(SIGXFSZ, SIG_IGN);
    catch_window_changes();
}

bool window_resized() { return window_changed.exchange(false, std::memory_order_relaxed); }

namespace {

std::atomic<int> thread_starts_left{-1};  // -1: no limit

// A start the limit allows, counted.
bool may_start_thread() {
    int left = thread_starts_left.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) return false;
        if (thread_starts_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
    }
    return true;
}

}  // namespace

void limit_thread_starts(int starts) { thread_starts_left.store(starts, std::memory_order_relaxed); }

bool start_quiet_thread(pthread_t& thread, void* (*body)(void*), void* argument, std::size_t stack_bytes) {
    if (!may_start_thread()) return false;
    struct sigaction wake {};
    wake.sa_handler = only_wake;
    sigemptyset(&wake.sa_mask);
    ::sigaction(thread_wake_signal, &wake, nullptr);  // no SA_RESTART: the blocked call returns
    // The new thread starts with every signal blocked, and unblocks the
    // wake signal itself; the main thread's mask is put back at once.
    sigset_t all{}, before{};
    sigfillset(&all);
    pthread_attr_t attributes{};
    if (::pthread_attr_init(&attributes) != 0) return false;
    ::pthread_attr_setstacksize(&attributes, stack_bytes);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const bool started = ::pthread_create(&thread, &attributes, body, argument) == 0;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::pthread_attr_destroy(&attributes);
    return started;
}

void unblock_thread_wake() {
    sigset_t wake{};
    sigemptyset(&wake);
    sigaddset(&wake, thread_wake_signal);
    ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
}

void wake_thread(pthread_t thread) { ::pthread_kill(thread, thread_wake_signal); }

bool WritePatience::go_on() {
    if (!stop_asked()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!stopping_) {
        stopping_ = true;
        last_progress_ = now;
    }
    return stop_state.signals < 2 && now - last_progress_ < patience;
}

void WritePatience::took_bytes() {
    if (stopping_) last_progress_ = std::chrono::steady_clock::now();
}

}  // namespace chess
