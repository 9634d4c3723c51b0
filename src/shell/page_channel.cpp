#include "shell/page_channel.h"

namespace kalverin {

std::shared_ptr<PageChannel> PageChannel::create(std::uint64_t id, Post post, Deliver deliver) {
  return std::shared_ptr<PageChannel>(new PageChannel(id, std::move(post), std::move(deliver)));
}

PageChannel::PageChannel(std::uint64_t id, Post post, Deliver deliver)
    : id_(id), post_(std::move(post)), deliver_(std::move(deliver)) {}

void PageChannel::send(const Json& message) {
  // ASCII-only JSON is a valid script literal whatever the message's text holds.
  const std::string literal = message.dump(-1, ' ', true, Json::error_handler_t::replace);
  {
    std::lock_guard lock(mutex_);
    pending_ += "window.__kalverinChannel(" + std::to_string(id_) + ", " + std::to_string(next_++) + ", " + literal + ");";
    if (flushPosted_) return;
    flushPosted_ = true;
  }
  // Outside the lock: on the page's own thread the task may run at once.
  post_([self = shared_from_this()] { self->flush(); });
}

void PageChannel::flush() {
  std::string script;
  {
    std::lock_guard lock(mutex_);
    script.swap(pending_);
    flushPosted_ = false;
  }
  deliver_(script);
}

}  // namespace kalverin
