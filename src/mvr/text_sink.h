// Where a writer puts its text: a buffer, a file, an archive entry.
#pragma once

#include <string>
#include <string_view>

namespace kalverin::mvr {

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
};

class StringSink : public TextSink {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kalverin::mvr
