// JSON text written straight into a buffer, for answers too large to build as a tree first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kalverin::json {

// A key known when the program is built: a text that needs no escape, so it is written as
// it stands. Made from a string literal; any other text does not compile.
class Key {
 public:
  consteval Key(const char* name) : name_(name), size_(plainLength(name)) {}  // NOLINT: literals convert
  std::string_view name() const { return {name_, size_}; }

 private:
  static consteval std::size_t plainLength(const char* name) {
    std::size_t size = 0;
    for (; name[size] != '\0'; ++size) {
      const auto c = static_cast<unsigned char>(name[size]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') throw "a key is plain ASCII";
    }
    return size;
  }

  const char* name_;
  std::size_t size_;
};

// Compact JSON, keys in the order written. Invalid UTF-8 in texts becomes U+FFFD,
// and a number that is not finite is written as null.
class TextWriter {
 public:
  // `insideString`: the text is written as the content of a JSON string (every quote and
  // backslash escaped once more), for a document that travels as text inside another.
  explicit TextWriter(bool insideString = false) : insideString_(insideString) {}

  // Room for `bytes` of text; a large answer then grows in one step.
  void reserve(std::size_t bytes);

  TextWriter& beginObject();
  TextWriter& endObject();
  TextWriter& beginArray();
  TextWriter& endArray();
  TextWriter& key(Key name);
  TextWriter& text(std::string_view value);
  TextWriter& integer(std::int64_t value);
  TextWriter& unsignedInteger(std::uint64_t value);
  TextWriter& number(double value);
  TextWriter& boolean(bool value);
  TextWriter& null();

  std::string take() && { return std::string(data_.get(), size_); }
  // The text written since the last drain, handed to `sink` and forgotten, so a long text
  // can go out piece by piece.
  std::size_t size() const { return size_; }
  template <class Sink>
  void drain(Sink&& sink) {
    sink(std::string_view(data_.get(), size_));
    size_ = 0;
  }

 private:
  // Where the next `bytes` go, with room for them; advance() then counts what was put there.
  char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    return data_.get() + size_;
  }
  void advance(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void grow(std::size_t bytes);
  void put(std::string_view piece);

  // A comma before every value but the first of its container, and none after a key.
  void separate() {
    if (comma_) put(",");
  }
  void open(char bracket);
  void close(char bracket);
  void wrote() { comma_ = depth_ > 0; }
  char* quote(char* out) const;
  void quoted(std::string_view value);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t depth_ = 0;
  bool comma_ = false;
  bool insideString_;
};

}  // namespace kalverin::json
