// What the dispatcher needs from the layers above it, handed in at construction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "commands/command.h"

namespace kalverin {

struct DispatcherServices {
  // Runs a function later on the GUI thread; callable from any thread.
  std::function<void(std::function<void()>)> postToGui;
  // The sending end of the page's message channel with this id.
  std::function<std::shared_ptr<ProgressChannel>(std::uint64_t id)> openChannel;
  AppHandle* app = nullptr;
  std::shared_ptr<GdtfSession> session;
};

}  // namespace kalverin
