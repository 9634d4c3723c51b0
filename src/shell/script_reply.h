// A Reply that answers a page's script message; safe to complete from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>

#include "lib/reply.h"

namespace kalverin {

class ScriptReply : public Reply {
 public:
  ScriptReply(JSCContext* context, WebKitScriptMessageReply* reply);
  ~ScriptReply() override;

  void resolve(const Json& value) override;
  void resolveSerialized(const std::string& jsonText) override;
  void reject(const std::string& text) override;

 private:
  void complete(std::string payload, bool isError);

  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
  std::atomic<bool> done_{false};
};

}  // namespace kalverin
