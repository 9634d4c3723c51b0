/*
 * Finds the files a 3D model refers to and matches them to archive members. modelReferences picks
 * a parser by the model's extension and returns the references as written, without repeats or
 * names that point outside the archive. referencedMember then takes one such reference, builds the
 * names it could have beside the model and asks the caller's `find` for each. Damaged model bytes
 * never raise an error in the parsers; they only yield fewer references or none.
 */
#include "mvr/model_references.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "text/ascii_lower.h"
#include "text/percent_decode.h"

namespace kalverin::mvr {
namespace {

using Json = nlohmann::json;

std::string lowerExtension(std::string_view name) {
  const auto dot = name.find_last_of('.');
  return text::asciiLower(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
}

// The caller must have checked that four bytes are there. The cast to unsigned char keeps bytes
// from 0x80 up from being sign-extended; 01 02 00 00 reads as 513.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A scheme ("data:", "https:", "C:") or an absolute path names nothing in the archive.
bool namesArchiveFile(const std::string& uri) {
  if (uri.empty() || uri[0] == '/' || uri[0] == '\\') return false;
  const auto colon = uri.find(':');
  if (colon == std::string::npos) return true;
  const auto slash = uri.find_first_of("/\\");
  // A colon after the first separator belongs to a file name: "tex/a:b.png" counts as a file,
  // "C:\a.png" does not.
  return slash != std::string::npos && slash < colon;
}

void addUris(const Json& gltf, const char* key, std::vector<std::string>& out) {
  const auto list = gltf.find(key);
  if (list == gltf.end() || !list->is_array()) return;
  for (const auto& item : *list) {
    // Items of an unexpected shape are passed over one by one, so the rest of the list still
    // counts.
    if (!item.is_object()) continue;
    const auto uri = item.find("uri");
    if (uri != item.end() && uri->is_string()) out.push_back(uri->get<std::string>());
  }
}

std::vector<std::string> gltfReferences(std::string_view json) {
  // With exceptions switched off, text that does not parse gives a discarded value, which is no
  // object and so ends in an empty list.
  const Json gltf = Json::parse(json, nullptr, false);
  std::vector<std::string> out;
  if (!gltf.is_object()) return out;
  addUris(gltf, "buffers", out);
  addUris(gltf, "images", out);
  return out;
}

// A binary glTF: a 12-byte header, then its JSON chunk.
std::vector<std::string> glbReferences(std::string_view bytes) {
  constexpr std::uint32_t kMagic = 0x46546C67;  // "glTF"
  constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
  // The 20 bytes are the header and the chunk's own 8: its length at 12, its type at 16. Having
  // them also keeps the subtraction below from wrapping.
  if (bytes.size() < 20 || le32(bytes, 0) != kMagic || le32(bytes, 16) != kJsonChunk) return {};
  const std::uint32_t length = le32(bytes, 12);
  if (length > bytes.size() - 20) return {};
  return gltfReferences(bytes.substr(20, length));
}

// 3DS chunks: a 16-bit id and a 32-bit length that counts its 6-byte header.
struct Chunk {
  std::uint16_t id;
  // A view into the bytes given to chunksIn, not a copy, so those bytes must outlive it.
  std::string_view body;
};

std::vector<Chunk> chunksIn(std::string_view bytes) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 0; bytes.size() - at >= 6;) {
    const std::uint32_t length = le32(bytes, at + 2);
    // A length under 6 could not cover its own header, and 0 would keep the loop in place. A
    // length past the end stops the walk as well, with the chunks found so far kept; this bound
    // also keeps size() - at from wrapping.
    if (length < 6 || length > bytes.size() - at) break;
    chunks.push_back({le16(bytes, at), bytes.substr(at + 6, length - 6)});
    at += length;
  }
  return chunks;
}

// Main chunk, editor block, material block, then the maps of a material with their file names.
std::vector<std::string> tdsReferences(std::string_view bytes) {
  constexpr std::uint16_t kMain = 0x4D4D, kEditor = 0x3D3D, kMaterial = 0xAFFF, kMapName = 0xA300;
  constexpr std::uint16_t kMaps[] = {0xA200, 0xA204, 0xA210, 0xA220, 0xA230, 0xA33A, 0xA33C, 0xA33D};
  std::vector<std::string> out;
  const auto main = chunksIn(bytes);
  if (main.empty() || main[0].id != kMain) return out;
  for (const auto& editor : chunksIn(main[0].body)) {
    if (editor.id != kEditor) continue;
    for (const auto& material : chunksIn(editor.body)) {
      if (material.id != kMaterial) continue;
      for (const auto& map : chunksIn(material.body)) {
        if (std::find(std::begin(kMaps), std::end(kMaps), map.id) == std::end(kMaps)) continue;
        // The name ends at its first NUL, or with the chunk when there is none.
        for (const auto& name : chunksIn(map.body))
          if (name.id == kMapName) out.emplace_back(name.body.substr(0, name.body.find('\0')));
      }
    }
  }
  return out;
}

// The folder part of a member's name, with its last separator.
std::string folderOf(const std::string& member) {
  const auto slash = member.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : member.substr(0, slash + 1);
}

// `folder` + `reference` with "." and ".." worked out, "/" between the parts; none when it
// climbs out of the archive.
std::optional<std::string> joined(const std::string& folder, const std::string& reference) {
  std::vector<std::string> parts;
  const std::string path = folder + reference;
  // Splits at either separator. "models/" with "../tex/a.png" pushes models, pops it, then pushes
  // tex and a.png, giving "tex/a.png"; one more ".." would find nothing to pop and return none. At
  // the last part `to` is the size, so `from` passes it and the loop ends.
  for (std::size_t from = 0; from <= path.size();) {
    const auto to = std::min(path.find_first_of("/\\", from), path.size());
    const std::string part = path.substr(from, to - from);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = to + 1;
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

bool startsWithAnyCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text::asciiLower(std::string_view(text).substr(0, prefix.size())) == text::asciiLower(prefix);
}

}  // namespace

std::vector<std::string> modelReferences(std::string_view modelName, std::string_view bytes) {
  const std::string extension = lowerExtension(modelName);
  std::vector<std::string> found;
  if (extension == "gltf") found = gltfReferences(bytes);
  else if (extension == "glb") found = glbReferences(bytes);
  else if (extension == "3ds") found = tdsReferences(bytes);
  std::vector<std::string> out;
  // Repeats are compared as written, so "a%20b.png" and "a b.png" both stay; the order is that of
  // first appearance.
  for (auto& reference : found)
    if (namesArchiveFile(reference) && std::find(out.begin(), out.end(), reference) == out.end())
      out.push_back(std::move(reference));
  return out;
}

std::optional<ReferencedMember> referencedMember(const std::string& modelMember, const std::string& reference,
                                                 const FindMember& find) {
  const std::string folder = folderOf(modelMember);
  std::vector<std::string> names;
  // Up to four spellings: the reference as written, then percent-decoded, each plainly appended to
  // the folder and with its dots resolved. Text that does not decode is used as written.
  for (const std::string& written : {reference, text::percentDecode(reference).value_or(reference)}) {
    names.push_back(folder + written);
    if (auto path = joined(folder, written)) names.push_back(*path);
  }
  // Every spelling is tried with exact case before any is tried without, so an exact match on a
  // later spelling wins over a loose one on an earlier.
  for (const bool anyCase : {false, true}) {
    for (const auto& name : names) {
      const auto member = find(name, anyCase);
      if (!member) continue;
      // Beside the model under the name it has below the model's folder.
      if (startsWithAnyCase(*member, folder)) return ReferencedMember{*member, member->substr(folder.size())};
      // The member lies outside the model's folder, as when "../tex/a.png" leads to "tex/a.png",
      // so the reference is kept as the model wrote it.
      return ReferencedMember{*member, reference};
    }
  }
  return std::nullopt;
}

}  // namespace kalverin::mvr
