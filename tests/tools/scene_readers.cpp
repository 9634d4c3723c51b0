/*
 * Reads one scene description with several XML libraries and with the program's own reader, and
 * reports where they disagree. Each library's nodes are reached through a small table of
 * functions, so a single walk fills a ReaderView for all three. The own reader's objects are
 * translated into the same form, and both sides are sorted before they are compared as sets. Two
 * further checks stand apart from this: a plain text search for extra markup and a run of xmllint
 * on a temporary copy.
 */
#include "scene_readers.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "mvr/scene_reader.h"

namespace kalverin::testing {
namespace {

constexpr std::array<const char*, 9> kObjectElements = {"Fixture",     "Truss",     "Support",
                                                        "VideoScreen", "Projector", "SceneObject",
                                                        "GroupObject", "FocusPoint", "Layer"};

bool isObjectElement(const std::string& name) {
  return std::find(kObjectElements.begin(), kObjectElements.end(), name) != kObjectElements.end();
}

std::string upper(std::string text) {
  // The unsigned char parameter matters: toupper is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// What the walk asks of a reader's element.
template <typename Node>
struct Tree {
  std::string (*name)(Node);
  std::string (*attribute)(Node, const char*);
  std::vector<Node> (*children)(Node);
};

template <typename Node>
std::vector<Node> childrenNamed(const Tree<Node>& tree, Node node, const std::string& name) {
  std::vector<Node> found;
  for (Node child : tree.children(node))
    if (tree.name(child) == name) found.push_back(child);
  return found;
}

// Adds the object, then descends through its ChildList. The parent recorded for a child is the
// uuid of the enclosing object, not the list between them. Objects that share a uuid also share
// one list of models, and an object without Geometry3D gets no entry in models.
template <typename Node>
void addObject(const Tree<Node>& tree, Node node, const std::string& parent, ReaderView& view) {
  const std::string uuid = upper(tree.attribute(node, "uuid"));
  view.objects.push_back({tree.name(node), uuid, tree.attribute(node, "name"), parent});
  for (Node geometries : childrenNamed(tree, node, "Geometries"))
    for (Node model : childrenNamed(tree, geometries, "Geometry3D"))
      view.models[uuid].push_back(tree.attribute(model, "fileName"));
  // An element in the list that is not an object is skipped together with all it contains.
  for (Node list : childrenNamed(tree, node, "ChildList"))
    for (Node child : tree.children(list))
      if (isObjectElement(tree.name(child))) addObject(tree, child, uuid, view);
}

// As an MVR reader walks a scene: the root, Scene, its AUXData's classes, Layers and each
// layer's child list, object by object.
template <typename Node>
void walk(const Tree<Node>& tree, Node root, ReaderView& view) {
  // Returning here leaves the objects empty and the error set, which compared then reports as a
  // single line.
  if (tree.name(root) != "GeneralSceneDescription") {
    view.error = "the root element is " + tree.name(root);
    return;
  }
  // A missing attribute leaves its side of the dot empty, such as "1.", which later counts as
  // another version.
  view.version = tree.attribute(root, "verMajor") + "." + tree.attribute(root, "verMinor");
  for (Node scene : childrenNamed(tree, root, "Scene")) {
    for (Node aux : childrenNamed(tree, scene, "AUXData"))
      for (Node mvrClass : childrenNamed(tree, aux, "Class"))
        view.objects.push_back({"Class", upper(tree.attribute(mvrClass, "uuid")), tree.attribute(mvrClass, "name"), ""});
    for (Node layers : childrenNamed(tree, scene, "Layers"))
      for (Node layer : childrenNamed(tree, layers, "Layer")) addObject(tree, layer, "", view);
  }
  // Needed by std::set_difference in compared, which expects both sides in the same order:
  // element, uuid, name, then parent.
  std::sort(view.objects.begin(), view.objects.end());
}

using TinyNode = const tinyxml2::XMLElement*;
const Tree<TinyNode> kTinyTree{
    [](TinyNode node) { return std::string(node->Name()); },
    [](TinyNode node, const char* key) {
      // Attribute gives null when the key is absent, and a std::string must not be built from
      // null.
      const char* value = node->Attribute(key);
      return std::string(value ? value : "");
    },
    [](TinyNode node) {
      std::vector<TinyNode> out;
      for (TinyNode child = node->FirstChildElement(); child; child = child->NextSiblingElement()) out.push_back(child);
      return out;
    },
};

using PugiNode = pugi::xml_node;
const Tree<PugiNode> kPugiTree{
    [](PugiNode node) { return std::string(node.name()); },
    [](PugiNode node, const char* key) { return std::string(node.attribute(key).value()); },
    [](PugiNode node) {
      std::vector<PugiNode> out;
      // Text and comments are children too in pugixml, so the type has to be checked.
      for (PugiNode child : node.children())
        if (child.type() == pugi::node_element) out.push_back(child);
      return out;
    },
};

using LibxmlNode = const xmlNode*;
// For an element with a declared namespace prefix, libxml2 keeps the local name here and the
// prefix elsewhere, whereas the other two libraries give the name with its prefix. Such an element
// can therefore show up as a difference.
const Tree<LibxmlNode> kLibxmlTree{
    [](LibxmlNode node) { return std::string(reinterpret_cast<const char*>(node->name)); },
    [](LibxmlNode node, const char* key) {
      // xmlGetProp returns a newly allocated string that the caller owns, so it is copied into
      // text before it is freed.
      xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(key));
      std::string text(value ? reinterpret_cast<const char*>(value) : "");
      xmlFree(value);
      return text;
    },
    [](LibxmlNode node) {
      std::vector<LibxmlNode> out;
      for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) out.push_back(child);
      return out;
    },
};

// Types of the own reader that have no entry here are left out of ownView. If a library does list
// such an object, it appears as one that our reader does not see.
const std::map<std::string, std::string> kElementOfType = {
    {"MVRLayer", "Layer"},           {"MVRFixture", "Fixture"},       {"MVRTruss", "Truss"},
    {"MVRSupport", "Support"},       {"MVRVideoScreen", "VideoScreen"}, {"MVRProjector", "Projector"},
    {"MVRSceneObject", "SceneObject"}, {"MVRGroupObject", "GroupObject"}, {"MVRFocusPoint", "FocusPoint"},
    {"MVRClass", "Class"},
};

std::string describe(const SeenObject& object) {
  return object.element + " '" + object.name + "' " + object.uuid +
         (object.parent.empty() ? "" : " in " + object.parent);
}

// An object that differs in one field gives two lines. If the own reader has the name 'A' where
// the library has 'B', the first is reported as not seen and the second as extra. Repeated objects
// are matched by count, and the models are not compared.
std::vector<std::string> compared(const ReaderView& view, const ReaderView& own) {
  if (!view.error.empty()) return {view.reader + " cannot read the document: " + view.error};
  std::vector<std::string> out;
  if (view.version != "1.6") out.push_back(view.reader + " reads version " + view.version);
  std::vector<SeenObject> missing, extra;
  std::set_difference(own.objects.begin(), own.objects.end(), view.objects.begin(), view.objects.end(),
                      std::back_inserter(missing));
  std::set_difference(view.objects.begin(), view.objects.end(), own.objects.begin(), own.objects.end(),
                      std::back_inserter(extra));
  for (const auto& object : missing) out.push_back(view.reader + " does not see " + describe(object));
  for (const auto& object : extra) out.push_back(view.reader + " sees what our reader does not: " + describe(object));
  return out;
}

}  // namespace

// The view keeps copies of all strings, so it may outlive the document that owns the nodes. The
// cast to the const pointer lets the template agree on one node type for the table and the root.
ReaderView tinyxml2View(const std::string& xml) {
  ReaderView view{"tinyxml2", {}, {}, {}, {}};
  tinyxml2::XMLDocument document;
  if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) view.error = document.ErrorStr();
  else if (document.RootElement() == nullptr) view.error = "no root element";
  else walk(kTinyTree, static_cast<TinyNode>(document.RootElement()), view);
  return view;
}

ReaderView pugixmlView(const std::string& xml) {
  ReaderView view{"pugixml", {}, {}, {}, {}};
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
  if (!result) view.error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
  else walk(kPugiTree, document.document_element(), view);
  return view;
}

ReaderView libxml2View(const std::string& xml) {
  ReaderView view{"libxml2", {}, {}, {}, {}};
  // The flags forbid network access and stop libxml2 from printing its complaints. The last error
  // is still recorded, and it is fetched below before another call can replace it.
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> document(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "GeneralSceneDescription.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!document) {
    const xmlError* error = xmlGetLastError();
    view.error = error && error->message ? error->message : "the document does not read";
  } else if (xmlDocGetRootElement(document.get()) == nullptr) {
    view.error = "no root element";
  } else {
    walk(kLibxmlTree, static_cast<LibxmlNode>(xmlDocGetRootElement(document.get())), view);
  }
  return view;
}

ReaderView ownView(const std::string& xml) {
  // The version is filled in as a constant, not read from the document, and models stays empty.
  ReaderView view{"our reader", {}, "1.6", {}, {}};
  const auto scene = mvr::parse_gsd_xml_reporting(xml, [](const std::string&) {});
  for (const auto& object : scene.objects) {
    const auto element = kElementOfType.find(object.type);
    if (element == kElementOfType.end()) continue;
    // An object without a parent gets an empty string, the same value that walk gives to layers
    // and classes.
    view.objects.push_back({element->second, upper(object.id), object.name, upper(object.parentId.value_or(""))});
  }
  std::sort(view.objects.begin(), view.objects.end());
  return view;
}

std::vector<std::string> readerDifferences(const std::string& xml) {
  const ReaderView own = ownView(xml);
  std::vector<std::string> out;
  for (const ReaderView& view : {tinyxml2View(xml), pugixmlView(xml), libxml2View(xml)}) {
    auto lines = compared(view, own);
    out.insert(out.end(), lines.begin(), lines.end());
  }
  return out;
}

std::vector<std::string> extraMarkup(const std::string& xml) {
  std::vector<std::string> out;
  const std::string declaration = "<?xml ";
  for (const char* opening : {"<?", "<!--", "<!DOCTYPE"}) {
    // Going on one byte after each match also finds openings inside other markup, so a comment
    // that contains "<?" gives two lines. The lines are grouped by kind of opening, not by
    // position.
    for (auto at = xml.find(opening); at != std::string::npos; at = xml.find(opening, at + 1)) {
      // Only a declaration at byte 0 is exempt. The trailing space in the prefix keeps
      // "<?xml-stylesheet" from passing as one.
      if (at == 0 && xml.compare(0, declaration.size(), declaration) == 0) continue;
      out.push_back("at byte " + std::to_string(at) + ": " + xml.substr(at, 40));
    }
  }
  return out;
}

std::vector<std::string> schemaComplaints(const std::string& xml, const std::string& schema) {
  char path[] = "/tmp/scene-description-XXXXXX";
  // mkstemp creates the file and puts its real name into path. The descriptor is closed at once
  // because the stream below opens the file again by name.
  const int fd = mkstemp(path);
  if (fd < 0) return {"no temporary file for xmllint"};
  close(fd);
  std::ofstream(path, std::ios::binary) << xml;
  // xmllint writes its complaints to the error stream, and popen passes on standard output only,
  // hence the redirection.
  const std::string command = "xmllint --noout --schema '" + schema + "' '" + path + "' 2>&1";
  std::vector<std::string> out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> line;
    // A line of more than 4095 characters arrives in several pieces, each kept as an entry of its
    // own.
    while (fgets(line.data(), line.size(), pipe)) {
      std::string text(line.data());
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // Drops the closing summary that xmllint prints for a valid or an invalid document, so that
      // a valid one leaves the list empty.
      if (text.find(" validates") == std::string::npos && text.find("fails to validate") == std::string::npos)
        out.push_back(text);
    }
    // A non-zero exit without any kept line must still count as a complaint, or the document would
    // pass as valid.
    if (pclose(pipe) != 0 && out.empty()) out.push_back("xmllint failed");
  } else {
    out.push_back("xmllint could not be started");
  }
  std::remove(path);
  return out;
}

}  // namespace kalverin::testing
