#include "shell/page_channel.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace kalverin {
namespace {

// The page's thread as a queue of tasks, run when the test says, and what reached the page.
struct PageThread {
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;
  std::vector<std::string> received;

  PageChannel::Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    };
  }
  PageChannel::Deliver deliver() {
    return [this](const std::string& script) { received.push_back(script); };
  }
  // Runs the tasks posted so far, and those they post, in order.
  void run() {
    for (std::size_t next = 0;; ++next) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (next == tasks.size()) break;
        task = tasks[next];
      }
      task();
    }
    tasks.clear();
  }
};

std::string call(int index, const std::string& message) {
  return "window.__kalverinChannel(3, " + std::to_string(index) + ", " + message + ");";
}

TEST(PageChannel, NumbersMessagesInSendOrderAsPageCalls) {
  std::vector<std::string> scripts;
  // A page thread that runs each task at once, as the GUI thread does its own.
  auto channel = PageChannel::create(
      7, [](std::function<void()> task) { task(); }, [&](const std::string& script) { scripts.push_back(script); });
  channel->send({{"stage", "preparing"}});
  channel->send({{"stage", "parsing"}, {"completed", 1}, {"total", 2}});
  // Quotes and non-ASCII text, line separators included, are escaped inside the literal.
  channel->send({{"stage", "caf\u00e9 \u2028 \"quoted\""}});
  // Bytes that are not UTF-8 arrive as U+FFFD instead of ending the process.
  channel->send({{"stage", "bad \xff"}});
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         R"(window.__kalverinChannel(7, 0, {"stage":"preparing"});)",
                         R"(window.__kalverinChannel(7, 1, {"stage":"parsing","completed":1,"total":2});)",
                         R"(window.__kalverinChannel(7, 2, {"stage":"caf\u00e9 \u2028 \"quoted\""});)",
                         R"(window.__kalverinChannel(7, 3, {"stage":"bad \ufffd"});)",
                     }));
}

TEST(PageChannel, MessagesSentWhileThePageThreadIsBusyArriveAsOneScriptBeforeTheAnswer) {
  PageThread page;
  auto channel = PageChannel::create(3, page.post(), page.deliver());
  const auto answer = [&page] { page.post()([&page] { page.received.push_back("answer"); }); };

  channel->send({{"completed", 1}});
  channel->send({{"completed", 25}});
  channel->send({{"completed", 26}});
  // One task for all three: the page evaluates one script.
  EXPECT_EQ(page.tasks.size(), 1u);
  page.run();
  channel->send({{"completed", 27}});
  answer();
  page.run();
  EXPECT_EQ(page.received, (std::vector<std::string>{call(0, R"({"completed":1})") + call(1, R"({"completed":25})") +
                                                         call(2, R"({"completed":26})"),
                                                     call(3, R"({"completed":27})"), "answer"}));

  // The last message, sent just before the answer, still comes before it; and the channel,
  // released by its command, still delivers what it was sent.
  channel->send({{"completed", 28}});
  channel.reset();
  answer();
  page.run();
  EXPECT_EQ(page.received.size(), 5u);
  EXPECT_EQ(page.received[3], call(4, R"({"completed":28})"));
  EXPECT_EQ(page.received[4], "answer");
}

TEST(PageChannel, SendersOnSeveralThreadsGetDistinctIndicesDeliveredInOrder) {
  PageThread page;
  auto channel = PageChannel::create(1, page.post(), page.deliver());
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&channel, t] {
      for (int i = 0; i < 250; ++i) channel->send({{"sender", t}, {"n", i}});
    });
  }
  for (auto& sender : senders) sender.join();
  page.run();
  std::string all;
  for (const auto& script : page.received) all += script;
  const std::regex pageCall(R"(window\.__kalverinChannel\(1, (\d+), \{"sender":(\d),"n":(\d+)\}\);)");
  std::vector<int> lastOfSender(4, -1);
  std::size_t index = 0;
  std::size_t matched = 0;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), pageCall); it != std::sregex_iterator(); ++it, ++index) {
    const std::smatch& parts = *it;
    matched += parts.length();
    EXPECT_EQ(std::stoul(parts[1]), index);
    // Each sender's messages keep their own order.
    const int sender = std::stoi(parts[2]);
    const int n = std::stoi(parts[3]);
    EXPECT_EQ(n, lastOfSender[sender] + 1);
    lastOfSender[sender] = n;
  }
  EXPECT_EQ(index, 1000u);
  EXPECT_EQ(matched, all.size());  // nothing but the calls
}

}  // namespace
}  // namespace kalverin
