// A stop request that long work on a thread checks between its steps: a
// transfer between packets, a regular expression between matches. Whoever
// starts the thread gives it a flag to watch; a thread without one is never
// stopped. Work that stops early returns what it has, as on a failure.
#pragma once

#include <atomic>

namespace pelizo {

// While it lives, the current thread watches `flag`, besides the flags of
// the scopes around it: a worker stopped with the program or by its own
// cancel button.
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    friend bool cancellationRequested();
    const std::atomic<bool>* flag_;
    const CancelScope* outer_;
};

// Whether a flag the current thread watches has been raised.
bool cancellationRequested();

} // namespace pelizo
