#include "shell/page_channel.h"

namespace kalverin {

PageChannel::PageChannel(std::uint64_t id, Deliver deliver) : id_(id), deliver_(std::move(deliver)) {}

void PageChannel::send(const Json& message) {
  // ASCII-only JSON is a valid script literal whatever the message's text holds.
  const std::string literal = message.dump(-1, ' ', true, Json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  deliver_("window.__kalverinChannel(" + std::to_string(id_) + ", " + std::to_string(next_++) + ", " + literal + ");");
}

}  // namespace kalverin
