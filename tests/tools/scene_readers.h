// A scene description as XML readers that other programs are built on read it (tinyxml2,
// pugixml, libxml2), walked as an MVR reader walks it, and compared with what our own
// reader makes of it.
#pragma once

#include <compare>
#include <map>
#include <string>
#include <vector>

namespace kalverin::testing {

// An object of the scene: its element, uuid (upper case), name, and the uuid of the object
// it stands in (empty at the top).
struct SeenObject {
  std::string element;
  std::string uuid;
  std::string name;
  std::string parent;
  auto operator<=>(const SeenObject&) const = default;
};

struct ReaderView {
  std::string reader;
  std::string error;    // why the reader could not read the document; empty when it could
  std::string version;  // verMajor "." verMinor
  std::vector<SeenObject> objects;  // sorted
  // By object uuid: the file names of the Geometry3D elements in its Geometries, in order.
  std::map<std::string, std::vector<std::string>> models;
};

// The layers and their objects (through each child list), and the classes.
ReaderView tinyxml2View(const std::string& xml);
ReaderView pugixmlView(const std::string& xml);
ReaderView libxml2View(const std::string& xml);
// What our own scene reader finds, in the same terms.
ReaderView ownView(const std::string& xml);

// Where each of the three readers sees other than our own reader (or cannot read the
// document, or reads another version than 1.6), one line each; empty when all agree.
std::vector<std::string> readerDifferences(const std::string& xml);

// The processing instructions (the XML declaration aside), comments and document type
// declarations the document holds, one line each.
std::vector<std::string> extraMarkup(const std::string& xml);

// What xmllint says against the document checked with `schema`; empty when it is valid.
std::vector<std::string> schemaComplaints(const std::string& xml, const std::string& schema);

}  // namespace kalverin::testing
