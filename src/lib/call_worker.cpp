/*
 * Runs a call's work on the one serial worker or on a detached thread, then passes the written
 * answer to the reply, directly or through the deliverer. Failure to start a thread becomes a
 * rejection instead of an exception.
 */
#include "lib/call_worker.h"

#include <exception>
#include <system_error>
#include <thread>

namespace kalverin {

Answer guardedAnswer(const std::string& name, const std::function<Answer()>& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return Answer::error(name + " failed: " + error.what());
  }
}

void CallWorker::answer(const std::string& label, std::function<Answer()> work, std::shared_ptr<Reply> reply,
                        Deliver deliver) {
  // The reply is copied, not moved: the catch below still needs it when no thread starts.
  auto job = [work = std::move(work), reply, deliver = std::move(deliver)] {
    Answer answer = work().written();
    if (!deliver) return reply->complete(answer);
    deliver([reply, answer = std::move(answer)] { reply->complete(answer); });
  };
  try {
    if (threads_ == Threads::One) {
      serial_.post(std::move(job));
    } else {
      std::thread(std::move(job)).detach();
    }
  } catch (const std::system_error& error) {
    reply->reject("Failed to start " + label + ": " + error.what());
  }
}

}  // namespace kalverin
