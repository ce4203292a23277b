// Giving the terminal back when a signal ends the program: the handlers of
// the signals whose default is to end the process call the registered
// give-back functions, then end the process as the signal would have.
#pragma once

namespace pc {

// An async-signal-safe function that gives back what the program changed
// (the terminal's mode and screen); it may run more than once.
using GiveBack = void (*)() noexcept;

// Registers `give_back` (at most a few are kept; registering one again is
// harmless) and installs the handlers for every signal whose default action
// ends the process (SIGHUP, SIGINT, SIGTERM, SIGSEGV, SIGXCPU, SIGUSR1, the
// real-time signals and the rest). A signal that was ignored when the
// program started stays ignored (nohup keeps working).
void CatchFatalSignals(GiveBack give_back);

// Gives everything back as the handlers do and ends the process as
// `signal`'s default action would, even when the signal is ignored: for an
// end the program finds out itself (its terminal hung up). Async-signal-
// safe.
[[noreturn]] void EndAsSignalled(int signal) noexcept;

// True when `signal` was ignored when the program started; for the
// handlers installed elsewhere (the terminal's stop signal).
bool IgnoredAtStart(int signal);

} // namespace pc
