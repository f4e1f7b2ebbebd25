#include "text/cancellation.h"

namespace pelizo {
namespace {

thread_local const std::atomic<bool>* tWatched = nullptr;

} // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(tWatched) { tWatched = flag; }

CancelScope::~CancelScope() { tWatched = previous_; }

bool cancellationRequested() { return tWatched && tWatched->load(std::memory_order_relaxed); }

} // namespace pelizo
