// A Reply that answers a call of the page's bridge; safe to complete from any thread.
// The answer's text goes inline or, when long, as the sealed memory file the answer was
// written into; its bytes as their memory file. The GUI thread only hands the descriptors on.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>

#include "lib/reply.h"

namespace kalverin {

class PageReply : public Reply {
 public:
  explicit PageReply(WebKitUserMessage* call);
  ~PageReply() override;

  void complete(const Answer& answer) override;
  void resolve(const Json& value) override { complete(Answer::value(value)); }
  void reject(const std::string& text) override { complete(Answer::error(text)); }

 private:
  WebKitUserMessage* call_;
  std::atomic<bool> done_{false};
};

}  // namespace kalverin
