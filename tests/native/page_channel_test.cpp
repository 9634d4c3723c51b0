#include "shell/page_channel.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace kalverin {
namespace {

TEST(PageChannel, NumbersMessagesInSendOrderAsPageCalls) {
  std::vector<std::string> scripts;
  PageChannel channel(7, [&](std::string script) { scripts.push_back(std::move(script)); });
  channel.send({{"stage", "preparing"}});
  channel.send({{"stage", "parsing"}, {"completed", 1}, {"total", 2}});
  // Quotes and non-ASCII text, line separators included, are escaped inside the literal.
  channel.send({{"stage", "caf\u00e9 \u2028 \"quoted\""}});
  // Bytes that are not UTF-8 arrive as U+FFFD instead of ending the process.
  channel.send({{"stage", "bad \xff"}});
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         R"(window.__kalverinChannel(7, 0, {"stage":"preparing"});)",
                         R"(window.__kalverinChannel(7, 1, {"stage":"parsing","completed":1,"total":2});)",
                         R"(window.__kalverinChannel(7, 2, {"stage":"caf\u00e9 \u2028 \"quoted\""});)",
                         R"(window.__kalverinChannel(7, 3, {"stage":"bad \ufffd"});)",
                     }));
}

TEST(PageChannel, SendersOnSeveralThreadsGetDistinctIndicesDeliveredInOrder) {
  std::vector<std::string> scripts;
  PageChannel channel(1, [&](std::string script) { scripts.push_back(std::move(script)); });
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&channel, t] {
      for (int i = 0; i < 250; ++i) channel.send({{"sender", t}, {"n", i}});
    });
  }
  for (auto& sender : senders) sender.join();
  ASSERT_EQ(scripts.size(), 1000u);
  const std::regex call(R"(window\.__kalverinChannel\(1, (\d+), \{"sender":(\d),"n":(\d+)\}\);)");
  std::vector<int> lastOfSender(4, -1);
  for (std::size_t index = 0; index < scripts.size(); ++index) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(scripts[index], parts, call)) << scripts[index];
    EXPECT_EQ(std::stoul(parts[1]), index);
    // Each sender's messages keep their own order.
    const int sender = std::stoi(parts[2]);
    const int n = std::stoi(parts[3]);
    EXPECT_EQ(n, lastOfSender[sender] + 1);
    lastOfSender[sender] = n;
  }
}

}  // namespace
}  // namespace kalverin
