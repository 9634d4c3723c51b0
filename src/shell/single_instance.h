// One running program per user. The first start owns the application's name on the
// session bus and a later one asks it to bring its window forward, then ends; without a
// session bus a lock file in the program's own data folder stands in, and a later start
// tells the user and ends.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace kalverin {

class SingleInstance {
 public:
  // `activated` runs on the GUI thread each time a later start asks for the window.
  SingleInstance(const std::string& identifier, const std::string& productName, std::function<void()> activated);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another start of the program runs: this one has asked it to come forward
  // (or, without a session bus, has told the user) and should end.
  bool first() const { return first_; }

 private:
  bool claimName(const std::string& identifier);
  bool claimLockFile(const std::string& identifier);

  GApplication* application_ = nullptr;
  int lockFd_ = -1;
  bool first_ = true;
  std::function<void()> activated_;
};

}  // namespace kalverin
