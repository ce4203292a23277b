#include "fatal_signals.h"

#include <signal.h>

#include <atomic>

namespace pc {
namespace {

constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS, SIGTERM};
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

void OnFatalSignal(int signal) {
    for (auto &give_back : g_give_back)
        if (GiveBack function = give_back.load()) function();
    struct sigaction standard{};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal); // delivered when the handler returns
}

} // namespace

bool IgnoredAtStart(int signal) { return signal >= 1 && signal <= kHighestSignal && Starting().ignored[signal]; }

void CatchFatalSignals(GiveBack give_back) {
    Starting();
    for (auto &slot : g_give_back) {
        GiveBack none = nullptr;
        if (slot.load() == give_back || slot.compare_exchange_strong(none, give_back)) break;
    }
    for (int signal : kFatalSignals) {
        if (IgnoredAtStart(signal)) continue;
        struct sigaction action{};
        action.sa_handler = &OnFatalSignal;
        sigemptyset(&action.sa_mask);
        // Each handler blocks the others, so that the terminal is given
        // back once and then the first signal ends the program.
        for (int other : kFatalSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace pc
