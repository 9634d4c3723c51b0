// Helpers shared by the MVR tests: xmllint, archives read back.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace kalverin::testing {

struct CommandOutput {
  int status;
  std::string text;
};

// Runs a shell command line, stdout and stderr together.
inline CommandOutput runCommand(const std::string& commandLine) {
  CommandOutput output{-1, {}};
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> chunk;
  while (std::size_t got = fread(chunk.data(), 1, chunk.size(), pipe)) output.text.append(chunk.data(), got);
  output.status = pclose(pipe);
  return output;
}

// xmllint's verdict on a document: status 0 when it is well-formed (and valid, with a schema).
inline CommandOutput xmllint(const TempFolder& dir, const std::string& xml, const std::string& schema = {}) {
  const std::string path = dir.write("lint.xml", xml);
  std::string commandLine = "xmllint --noout";
  if (!schema.empty()) commandLine += " --schema '" + schema + "'";
  return runCommand(commandLine + " '" + path + "'");
}

// A scene description the writer made must validate against the published schema.
inline void expectValidScene(const std::string& xml) {
  TempFolder dir;
  const auto lint = xmllint(dir, xml, std::string(KALVERIN_SCHEMA_DIR) + "/mvr.xsd");
  EXPECT_EQ(lint.status, 0) << lint.text;
}

struct ArchiveEntry {
  std::string name;
  std::string bytes;
  zip_uint16_t method;
  zip_uint32_t attributes;
  zip_uint32_t mtime;
};

// The entries of a ZIP file in archive order, read with libzip.
inline std::vector<ArchiveEntry> readArchive(const std::string& path) {
  std::vector<ArchiveEntry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    ArchiveEntry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method, 0, 0};
    zip_uint8_t system = 0;
    zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &entry.attributes);
    entry.mtime = static_cast<zip_uint32_t>(stat.mtime);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, entry.bytes.data(), entry.bytes.size());
    zip_fclose(file);
    entries.push_back(std::move(entry));
  }
  zip_close(archive);
  return entries;
}

}  // namespace kalverin::testing
