// The sending end of a page's message channel: each message gets the next running
// index and becomes a call of the page's `window.__kalverinChannel(id, index, message)`.
// Calls sent while the page's thread is busy reach the page together, as one script.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "commands/command.h"

namespace kalverin {

class PageChannel : public ProgressChannel, public std::enable_shared_from_this<PageChannel> {
 public:
  // Runs a task on the page's thread, tasks in the order posted: what a thread posts after
  // sending a message (a command its answer) reaches the page after that message.
  using Post = std::function<void(std::function<void()> task)>;
  // Hands a script to the page, on the page's thread.
  using Deliver = std::function<void(const std::string& script)>;

  static std::shared_ptr<PageChannel> create(std::uint64_t id, Post post, Deliver deliver);

  void send(const Json& message) override;

 private:
  PageChannel(std::uint64_t id, Post post, Deliver deliver);
  // Hands over every call sent so far as one script.
  void flush();

  std::uint64_t id_;
  Post post_;
  Deliver deliver_;
  std::mutex mutex_;
  std::uint64_t next_ = 0;
  std::string pending_;
  bool flushPosted_ = false;
};

}  // namespace kalverin
