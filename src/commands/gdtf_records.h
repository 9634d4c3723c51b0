// The online library's records: the replies read from the service and the
// answers written for the front end, with the service's own keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace kalverin {

struct GdtfLoginResponse {
  bool result = false;
  std::optional<std::string> notice;
  std::optional<std::string> error;
};

struct GdtfMode {
  std::string name;
  std::optional<std::uint32_t> dmxfootprint;
};

struct GdtfRevision {
  std::uint32_t rid = 0;
  std::string fixture;
  std::string manufacturer;
  std::string revision;
  std::optional<std::uint64_t> creationDate;
  std::optional<std::uint64_t> lastModified;
  std::string uploader;
  std::string rating;
  std::string version;
  std::optional<std::string> creator;
  std::optional<std::string> uuid;
  std::optional<std::uint64_t> filesize;
  std::optional<std::vector<GdtfMode>> modes;
};

struct GdtfListResponse {
  bool result = false;
  std::optional<std::uint64_t> timestamp;
  std::optional<std::vector<GdtfRevision>> list;
  std::optional<std::string> error;
};

struct ErrorResponse {
  std::string error;
};

struct GdtfDownloadResponse {
  bool result = false;
  std::optional<std::string> filePath;
  std::optional<std::string> error;
};

// Read a whole reply body, or give the fault placed "… at line L column C".
Result<GdtfLoginResponse> readLoginResponse(std::string_view body);
Result<GdtfListResponse> readListResponse(std::string_view body);
Result<ErrorResponse> readErrorResponse(std::string_view body);

Json toJson(const GdtfLoginResponse& response);
Json toJson(const GdtfListResponse& response);
Json toJson(const GdtfRevision& revision);
Json toJson(const GdtfDownloadResponse& response);

}  // namespace kalverin
