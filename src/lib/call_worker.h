// How a call is answered away from the GUI thread, by one rule for the command table and the
// plug-in router: the work's answer is made and written where it runs, then handed to the
// reply; a stray exception and a thread that cannot start answer the call with a text too.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/reply.h"
#include "lib/serial_worker.h"

namespace kalverin {

// Runs the work of the call `name`: its answer, or for a stray exception the rejection
// "<name> failed: …", so no command or operation ends the process.
Answer guardedAnswer(const std::string& name, const std::function<Answer()>& work);

// Runs a finished call's completion where its reply wants it (the GUI thread, say).
using Deliver = std::function<void(std::function<void()>)>;

class CallWorker {
 public:
  // One thread taking the calls in arrival order, or a thread of its own for each call.
  enum class Threads { One, EachCall };
  explicit CallWorker(Threads threads = Threads::One) : threads_(threads) {}

  // Answers `reply` with what `work` gives, through `deliver` or, without one, on the working
  // thread. When no thread can be started the call is rejected with "Failed to start <label>: …".
  void answer(const std::string& label, std::function<Answer()> work, std::shared_ptr<Reply> reply,
              Deliver deliver = nullptr);

 private:
  Threads threads_;
  SerialWorker serial_;
};

}  // namespace kalverin
