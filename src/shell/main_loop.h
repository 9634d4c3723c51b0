// Runs a function on the GUI main loop; callable from any thread.
#pragma once

#include <functional>

namespace kalverin {

void onMainLoop(std::function<void()> task);

}  // namespace kalverin
