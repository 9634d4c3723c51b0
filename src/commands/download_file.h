// A download written as it arrives into a temporary file beside its target. The file
// becomes the target only once it is complete and checked; otherwise nothing is left.
#pragma once

#include <filesystem>
#include <string_view>

#include "net/http_client.h"
#include "text/result.h"

namespace kalverin {

class DownloadFile : public BodySink {
 public:
  explicit DownloadFile(std::filesystem::path target);
  ~DownloadFile() override;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Creates the temporary file; a failure is kept in `written`, and writing then stops the transfer.
  void open();
  bool write(std::string_view bytes) override;
  // Fails with the system's fault in creating or writing the temporary file, if any.
  const Result<void>& written() const { return written_; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }

  // Flushes the file and puts it in place of the target; a symbolic link there is refused.
  Result<void> commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  Result<void> written_;
};

}  // namespace kalverin
