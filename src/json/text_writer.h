// JSON text written straight into a buffer, for answers too large to build as a tree first.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace kalverin::json {

// A key known when the program is built: a text that needs no escape, so it is written as
// it stands. Made from a string literal; any other text does not compile.
class Key {
 public:
  consteval Key(const char* name) : name_(name) {
    for (; name[size_] != '\0'; ++size_) {
      const auto c = static_cast<unsigned char>(name[size_]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') throw "a key is plain ASCII";
    }
  }
  const char* text() const { return name_; }
  std::size_t size() const { return size_; }

 private:
  const char* name_;
  std::size_t size_ = 0;
};

// Compact JSON, keys in the order written. Invalid UTF-8 in texts becomes U+FFFD,
// and a number that is not finite is written as null.
class TextWriter {
 public:
  // `insideString`: the text is written as the content of a JSON string (every quote and
  // backslash escaped once more), for a document that travels as text inside another.
  explicit TextWriter(bool insideString = false) : quote_(insideString ? 2 : 1) {}

  TextWriter& beginObject() { return open('{'); }
  TextWriter& endObject() { return close('}'); }
  TextWriter& beginArray() { return open('['); }
  TextWriter& endArray() { return close(']'); }
  TextWriter& key(const Key& name) {
    const char* text = name.text();
    const std::size_t size = name.size(), comma = comma_, quote = quote_;
    char* out = claim(comma + 2 * quote + size + 1);
    comma_ = false;
    out[0] = ',';
    out = quoteAt(out + comma, quote);
    std::memcpy(out, text, size);
    quoteAt(out + size, quote)[0] = ':';
    return *this;
  }
  TextWriter& text(std::string_view value) {
    const bool comma = comma_;
    wrote();
    quoted(value, comma);
    return *this;
  }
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
  // The same once the text holds a piece's worth (256 KiB), so a long text goes out in pieces
  // of about that size and the writer never holds more than one.
  template <class Sink>
  void drainWhenFull(Sink&& sink) {
    if (size_ >= kPiece) drain(sink);
  }

 private:
  static constexpr std::size_t kPiece = 1 << 18;

  // Each write settles the writer's state before it writes its bytes: to the compiler a byte
  // written through a char pointer might be any of that state, read again after every one.

  // Room for `bytes` more, counted as written: the caller then writes exactly that many there.
  char* claim(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    char* out = data_.get() + size_;
    size_ += bytes;
    return out;
  }
  // The buffer, with room for `bytes` more after its size.
  char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    return data_.get();
  }
  void grow(std::size_t bytes);

  // A quote at `out`, its `quote` bytes (\" inside a string); past it.
  static char* quoteAt(char* out, std::size_t quote) {
    out[0] = '\\';
    out[quote - 1] = '"';
    return out + quote;
  }
  // A comma goes before every value but the first of its container, and none after a key:
  // a write puts one at its first byte and moves past it when `comma` is 1, and else writes
  // over it.
  TextWriter& open(char bracket) {
    const std::size_t comma = comma_;
    char* out = claim(comma + 1);
    ++depth_;
    comma_ = false;
    out[0] = ',';
    out[comma] = bracket;
    return *this;
  }
  TextWriter& close(char bracket) {
    char* out = claim(1);
    --depth_;
    wrote();
    *out = bracket;
    return *this;
  }
  void wrote() { comma_ = depth_ > 0; }
  // A value written as it stands after the comma due: a number's digits, "true", "false", "null".
  template <class Write>
  void bare(std::size_t most, Write write);
  void quoted(std::string_view value, bool comma);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t depth_ = 0;
  bool comma_ = false;
  std::size_t quote_;  // the bytes of a quote: 2 inside a string (\"), else 1
};

}  // namespace kalverin::json
