// The sending end of a page's message channel: each message gets the next running
// index and becomes a call of the page's `window.__kalverinChannel(id, index, message)`.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "commands/command.h"

namespace kalverin {

class PageChannel : public ProgressChannel {
 public:
  // Hands a script to the page; called in index order.
  using Deliver = std::function<void(std::string script)>;

  PageChannel(std::uint64_t id, Deliver deliver);

  void send(const Json& message) override;

 private:
  std::uint64_t id_;
  Deliver deliver_;
  std::mutex mutex_;
  std::uint64_t next_ = 0;
};

}  // namespace kalverin
