/*
 * Prints an answer on standard output in one of three ways: text with bytes spliced in at its
 * marker, plain text, or a text file copied straight to the descriptor. Bytes go through
 * writeBytes, which either encodes them inline or saves them to a numbered file and prints its
 * path. Failures to read or copy are thrown as exceptions.
 */
#include "answer_output.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace kalverin {

namespace {

// Whole groups of three bytes, so the pieces' codes join into one.
constexpr std::size_t kPiece = 3 * 16 * 1024;

void writeBase64(const SealedBytes& bytes) {
  std::string plain(kPiece, '\0');
  // The extra byte is for the NUL that EVP_EncodeBlock appends and leaves out of its returned
  // length: 49152 bytes give 65536 characters plus one.
  std::string coded(kPiece / 3 * 4 + 1, '\0');
  for (std::size_t at = 0; at < bytes.size();) {
    // pread takes its own offset, so the descriptor's file position neither matters nor moves.
    const ssize_t got = ::pread(bytes.fd(), plain.data(), std::min(kPiece, bytes.size() - at), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the data ended before size(), which is reported as EIO because errno is
    // not set then.
    if (got <= 0) throw std::system_error(got < 0 ? errno : EIO, std::generic_category(), "the answer's bytes");
    at += static_cast<std::size_t>(got);
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(coded.data()),
                                       reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(got));
    std::cout.write(coded.data(), length);
  }
}

}  // namespace

void AnswerOutput::write(const Answer& answer) {
  const auto& file = answer.textFile();
  if (answer.bytes()) {
    const std::string text = answer.text();
    static const std::string marker = jsonText(Json{{kBytesMarker, true}});
    const std::size_t at = text.find(marker);
    std::cout << std::string_view(text).substr(0, at);
    writeBytes(*answer.bytes());
    std::cout << std::string_view(text).substr(at + marker.size());
  } else if (!file) {
    std::cout << answer.text();
  } else {
    // The kernel copies the text as it would hand it to the page: the driver maps none of it.
    std::cout.flush();
    // writeTo bypasses the buffer of std::cout, so without the flush a prefix such as {"ok": would
    // come out after the text.
    if (const auto written = file->writeTo(STDOUT_FILENO); !written)
      throw std::runtime_error("the answer: " + written.failure().detail);
  }
}

void AnswerOutput::writeBytes(const SealedBytes& bytes) {
  if (!bytesFolder_) {
    std::cout << "{\"$base64\":\"";
    writeBase64(bytes);
    std::cout << "\"}";
    return;
  }
  // Numbering starts at bytes-1 for each AnswerOutput, and O_TRUNC below replaces a file of that
  // name left in the folder.
  const auto path = *bytesFolder_ / ("bytes-" + std::to_string(++written_));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  // The result is checked only after the close, so the descriptor is released before a throw.
  const auto written = bytes.writeTo(fd);
  ::close(fd);
  if (!written) throw std::runtime_error(path.string() + ": " + written.failure().detail);
  std::cout << jsonText(Json{{"$file", path.string()}});
}

}  // namespace kalverin
