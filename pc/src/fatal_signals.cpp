#include "fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace pc {
namespace {

// Every signal whose default action ends the process, but the real-time
// ones, which are added by number (their range is known only at run time).
constexpr int kFatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
constexpr int kHighestSignal = 64;

std::atomic<GiveBack> g_give_back[4];

// The dispositions the program started with, recorded by the first look,
// before any handler of ours replaced them.
struct StartingDispositions {
    bool ignored[kHighestSignal + 1] = {};
    StartingDispositions() {
        for (int signal = 1; signal <= kHighestSignal; ++signal) {
            struct sigaction now{};
            if (sigaction(signal, nullptr, &now) == 0) ignored[signal] = now.sa_handler == SIG_IGN;
        }
    }
};

const StartingDispositions &Starting() {
    static const StartingDispositions starting;
    return starting;
}

// Calls `act` for every signal that ends the process by default.
template <typename Act> void ForEachFatalSignal(Act act) {
    for (int signal : kFatalSignals) act(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal <= kHighestSignal; ++signal) act(signal);
}

void GiveEverythingBack() noexcept {
    for (auto &give_back : g_give_back)
        if (GiveBack function = give_back.load()) function();
}

// Ends the process by `signal`'s default action (whatever the disposition
// was): raised while it is blocked (in its handler, or by EndAsSignalled),
// it is delivered as soon as it is unblocked here.
[[noreturn]] void DieBy(int signal) noexcept {
    struct sigaction standard{};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr); // delivered here
    _exit(128 + signal);                      // a signal whose default ends nothing
}

void OnFatalSignal(int signal) {
    GiveEverythingBack();
    DieBy(signal);
}

} // namespace

bool IgnoredAtStart(int signal) { return signal >= 1 && signal <= kHighestSignal && Starting().ignored[signal]; }

void CatchFatalSignals(GiveBack give_back) {
    Starting();
    for (auto &slot : g_give_back) {
        GiveBack none = nullptr;
        if (slot.load() == give_back || slot.compare_exchange_strong(none, give_back)) break;
    }
    struct sigaction action{};
    action.sa_handler = &OnFatalSignal;
    // Each handler blocks the others, so that the terminal is given back
    // once and then the first signal ends the program.
    sigemptyset(&action.sa_mask);
    ForEachFatalSignal([&](int signal) { sigaddset(&action.sa_mask, signal); });
    action.sa_flags = SA_RESETHAND;
    ForEachFatalSignal([&](int signal) {
        if (!IgnoredAtStart(signal)) sigaction(signal, &action, nullptr);
    });
}

void EndAsSignalled(int signal) noexcept {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr); // no handler of ours runs meanwhile
    GiveEverythingBack();
    DieBy(signal);
}

} // namespace pc
