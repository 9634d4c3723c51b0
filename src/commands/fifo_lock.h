// A lock with one holder that serves waiting callers in the order they asked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kalverin {

class FifoLock {
 public:
  class Guard {
   public:
    explicit Guard(FifoLock& lock) : lock_(&lock) { lock_->acquire(); }
    ~Guard() {
      if (lock_) lock_->release();
    }
    Guard(Guard&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;

   private:
    FifoLock* lock_;
  };

  Guard hold() { return Guard(*this); }

 private:
  void acquire();
  void release();

  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace kalverin
