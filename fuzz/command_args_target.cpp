/*
 * Parses the input as one call's JSON arguments and decodes them for every command without running
 * one. The stand-alone services drop callbacks and messages. The input counts as read when at
 * least one command accepts it.
 */
#include "commands/registry.h"
#include "lib/arg_decoding.h"
#include "lib/call_args.h"
#include "targets.h"

namespace kalverin::fuzz {
namespace {

class DroppedMessages : public ProgressChannel {
 public:
  void send(const Json&) override {}
};

}  // namespace

Outcome decodeCommandArgs(std::string_view input) {
  static const CommandFamily commands = allCommands();
  static const DispatcherServices services{
      [](std::function<void()>) {}, [](std::uint64_t) { return std::make_shared<DroppedMessages>(); }, nullptr, {}};
  // The dispatcher reads the page's argument text this way before it decodes it.
  const auto payload = CallArgs::text(std::string(input), std::nullopt).parsed();
  if (!payload) return Outcome::Refused;
  static const std::optional<SealedBytes> noBytes;
  bool decodedAny = false;
  for (const auto& command : commands) {
    // decodeArgs stands left of the || so that short-circuiting cannot skip the remaining commands
    // after a first success.
    decodedAny = decodeArgs(command, *payload, noBytes, services).ok() || decodedAny;
  }
  return decodedAny ? Outcome::Read : Outcome::Refused;
}

}  // namespace kalverin::fuzz
