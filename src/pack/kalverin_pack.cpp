// Build-time packer: compresses every file of the front-end build with Brotli,
// stores identical files once and writes a GResource description plus a manifest
// mapping each URL key to its blob and decoded size.
#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened is caught here too, because writing to a failed stream leaves
  // it failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  // Goes in as the capacity of the buffer and comes back as the number of bytes written, which the
  // resize below trims to.
  size_t outSize = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &outSize,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(outSize);
  return out;
}

std::string xmlEscape(const std::string& text) {
  std::string out;
  // Works on one source character at a time, so the ampersands it inserts are not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, a failed run with 1, so a build script can tell them apart.
  if (argc != 4) {
    std::cerr << "usage: kalverin-pack BUILD_DIR OUT_DIR RESOURCE_PREFIX\n";
    return 2;
  }
  const fs::path input = argv[1];
  const fs::path output = argv[2];
  const std::string prefix = argv[3];
  try {
    // Creates the output folder along the way; it has to come first, since opening a file for
    // writing does not create its folder.
    fs::create_directories(output / "blobs");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(input)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no specified order. Sorting makes the blob numbers below the same
    // for the same tree.
    std::sort(files.begin(), files.end());

    // The key is the whole content rather than a hash, so two files share a blob exactly when
    // their bytes are equal.
    std::map<std::string, std::string> blobByContent;
    nlohmann::json manifest = nlohmann::json::object();
    for (const auto& file : files) {
      const std::string bytes = readFile(file);
      // The candidate name is built before the insertion, so the map's size is the next free
      // number: the first content becomes b0.br, the second different one b1.br. A repeated
      // content leaves the map unchanged and returns the name it already has.
      auto [it, added] = blobByContent.try_emplace(bytes, "b" + std::to_string(blobByContent.size()) + ".br");
      if (added) writeFile(output / "blobs" / it->second, compress(bytes));
      const std::string key = "/" + fs::relative(file, input).generic_string();
      // A duplicate file still gets its own key, pointing at the shared blob.
      // BUILD_DIR/assets/app.js is listed as "/assets/app.js".
      manifest[key] = {{"blob", it->second}, {"size", bytes.size()}};
    }
    writeFile(output / "manifest.json", manifest.dump());

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"" << prefix << "\">\n";
    xml << "    <file>manifest.json</file>\n";
    // The map is ordered by content, so blobs are not listed by number; a GResource finds its
    // files by name, so the order does not matter.
    for (const auto& [content, blob] : blobByContent) xml << "    <file>blobs/" << xmlEscape(blob) << "</file>\n";
    xml << "  </gresource>\n</gresources>\n";
    writeFile(output / "frontend.gresource.xml", xml.str());
    std::cout << "packed " << files.size() << " files into " << blobByContent.size() << " blobs\n";
  } catch (const std::exception& error) {
    std::cerr << "kalverin-pack: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
