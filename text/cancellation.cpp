#include "text/cancellation.h"

namespace pelizo {
namespace {

thread_local const CancelScope* tInnermost = nullptr;

} // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : flag_(flag), outer_(tInnermost) { tInnermost = this; }

CancelScope::~CancelScope() { tInnermost = outer_; }

bool cancellationRequested()
{
    for (const CancelScope* scope = tInnermost; scope; scope = scope->outer_)
        if (scope->flag_ && scope->flag_->load(std::memory_order_relaxed))
            return true;
    return false;
}

} // namespace pelizo
