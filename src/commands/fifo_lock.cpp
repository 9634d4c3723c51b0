/*
 * Gives each caller the next ticket and lets it through once `serving_` reaches that number.
 */
#include "commands/fifo_lock.h"

namespace kalverin {

void FifoLock::acquire() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  turn_.wait(lock, [&] { return serving_ == ticket; });
}

void FifoLock::release() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  // Wakes every waiter, since only the one holding the matching ticket can go on.
  turn_.notify_all();
}

}  // namespace kalverin
