// Giving the terminal back when a signal ends the program: the handlers of
// the signals whose default is to end the process call the registered
// give-back functions, then end the process as the signal would have.
#pragma once

namespace pc {

// An async-signal-safe function that gives back what the program changed
// (the terminal's mode and screen); it may run more than once.
using GiveBack = void (*)() noexcept;

// Registers `give_back` (at most a few are kept; registering one again is
// harmless) and installs the handlers for SIGHUP, SIGINT, SIGQUIT, SIGILL,
// SIGABRT, SIGFPE, SIGSEGV, SIGBUS and SIGTERM. A signal that was ignored
// when the program started stays ignored (nohup keeps working).
void CatchFatalSignals(GiveBack give_back);

// True when `signal` was ignored when the program started; for the
// handlers installed elsewhere (the terminal's stop signal).
bool IgnoredAtStart(int signal);

} // namespace pc
