/*
 * Reads a description into the model and writes the model out again as compact JSON. The whole
 * text is read first and a DocumentWriter is made only on success, so a failed read leaves the
 * sink untouched. The writer follows index ranges for the flat lists and linked nodes for the
 * geometry tree, collecting text in out_ and passing it to the sink as it fills and once more at
 * the end. simplify_gdtf_xml takes the same path with a sink that gathers a string.
 */
#include "gdtf/simplified_document.h"

#include "gdtf/channel_count.h"
#include "gdtf/description_reader.h"
#include "json/text_writer.h"

namespace kalverin::gdtf {
namespace {

// Written from the model, every object's keys in byte order, and handed to the sink a
// piece at a time, so the document is never held whole here.
class DocumentWriter {
 public:
  DocumentWriter(const Description& description, DocumentSink& sink, bool insideString)
      : d_(description), sink_(sink), out_(insideString) {}

  void write() {
    // A missing fixture type is written as a default-constructed one, so the same code lays out
    // its keys.
    static const GdtfFixtureType empty;
    out_.beginObject().key("dataVersion").text("1.2").key("fixtureType");
    fixtureType(d_.fixtureType ? *d_.fixtureType : empty);
    out_.endObject();
    // List items drain the buffer only when it is full, so the remaining tail has to be handed
    // over here.
    flush();
  }

 private:
  void flush() {
    out_.drain([&](std::string_view piece) { sink_.write(piece); });
  }
  void flushWhenFull() {
    out_.drainWhenFull([&](std::string_view piece) { sink_.write(piece); });
  }

  // The decoded view may point into scratch_, which the next call reuses, so it is written out at
  // once.
  void text(const json::Key& key, Raw value) { out_.key(key).text(decodedText(d_, value, scratch_)); }
  void number(const json::Key& key, double value) { out_.key(key).number(value); }
  // An absent number keeps its key and gets null, unlike the child lists of a node, whose key is
  // dropped.
  void number(const json::Key& key, const std::optional<double>& value) {
    if (value) number(key, *value);
    else out_.key(key).null();
  }

  // The items of a range of `list`, each written by `item`.
  template <class T, class Item>
  void list(const BlockList<T>& items, Range range, Item item) {
    out_.beginArray();
    for (std::uint32_t i = 0; i < range.count; ++i) {
      // A range is a slice of a list shared by several owners: first 4 with count 3 visits items
      // 4, 5 and 6.
      item(items[range.first + i]);
      flushWhenFull();
    }
    out_.endArray();
  }

  // An object whose only key holds the list of an optional part; empty when the part is absent.
  template <class T, class Item>
  void wrappedList(const json::Key& key, const BlockList<T>& items, const std::optional<Range>& range, Item item) {
    out_.beginObject().key(key);
    list(items, range.value_or(Range{}), item);
    out_.endObject();
  }

  void fixtureType(const GdtfFixtureType& type) {
    // The order of the calls is the order of the keys in the output, so a new key has to be put in
    // at its byte-order place.
    out_.beginObject().key("attributeDefinitions");
    wrappedList("attributes", d_.attributes, type.attributeDefinitions, [&](const GdtfAttribute& a) {
      out_.beginObject();
      text("feature", a.feature);
      text("name", a.name);
      text("physicalUnit", a.physicalUnit);
      text("pretty", a.pretty);
      out_.endObject();
    });
    text("description", type.description);
    out_.key("dmxModes");
    // Made once outside the callback, so one counter serves all the modes.
    ChannelCounter channels(d_);
    wrappedList("dmxModes", d_.modes, type.dmxModes, [&](const GdtfDMXMode& mode) {
      out_.beginObject().key("channelCount").unsignedInteger(channels.count(mode));
      text("geometry", mode.geometry);
      text("name", mode.name);
      out_.endObject();
    });
    text("fixtureTypeID", type.fixtureTypeID);
    out_.key("geometries").beginObject().key("geometries").beginArray();
    // The top-level list keeps only Geometry, Axis and Beam items, in document order.
    for (auto at = type.firstGeometry; at != kNoNode; at = d_.nodes[at].next) {
      // Going through the general dispatch lets a nested node write its own children.
      item(d_.nodes[at]);
      flushWhenFull();
    }
    out_.endArray().endObject();
    text("longName", type.longName);
    text("manufacturer", type.manufacturer);
    out_.key("models");
    wrappedList("models", d_.models, type.models, [&](const GdtfModel& m) {
      out_.beginObject();
      text("file", m.file);
      number("height", m.height);
      number("length", m.length);
      text("name", m.name);
      text("primitiveType", m.primitiveType);
      number("width", m.width);
      out_.endObject();
    });
    text("name", type.name);
    out_.key("physicalDescriptions");
    physicalDescriptions(type.physicalDescriptions);
    text("shortName", type.shortName);
    out_.key("wheels");
    wrappedList("wheels", d_.wheels, type.wheels, [&](const GdtfWheel& w) {
      out_.beginObject();
      text("name", w.name);
      out_.key("slots");
      // This inner list may drain the buffer while its wheel is still open; a piece given to the
      // sink can therefore end in the middle of an object.
      list(d_.slots, w.slots, [&](const GdtfSlot& s) {
        out_.beginObject();
        text("color", s.color);
        text("name", s.name);
        out_.endObject();
      });
      out_.endObject();
    });
    out_.endObject();
  }

  void physicalDescriptions(const std::optional<GdtfPhysicalDescriptions>& physical) {
    // An absent part becomes null as a whole, while a present part without connectors still writes
    // an empty array for them.
    if (!physical) {
      out_.null();
      return;
    }
    out_.beginObject().key("connectors");
    list(d_.connectors, physical->connectors.value_or(Range{}), [&](const GdtfConnector& c) {
      out_.beginObject();
      text("name", c.name);
      text("type", c.type);
      out_.endObject();
    });
    out_.key("properties");
    if (physical->properties) {
      out_.beginObject();
      measure("legHeight", physical->properties->legHeight);
      measure("weight", physical->properties->weight);
      out_.endObject();
    } else {
      out_.null();
    }
    out_.endObject();
  }

  // Null is written when either level of the optional is empty, so the output does not tell the
  // two cases apart.
  void measure(const json::Key& key, const std::optional<std::optional<double>>& m) {
    if (m) number(key, *m);
    else out_.key(key).null();
  }

  // Any kept item: a node of the kind, a beam, a reference or a wiring object.
  void item(const GeometryNode& n) {
    switch (n.kind) {
      case GeometryKind::Geometry:
      case GeometryKind::Axis: return node(n);
      case GeometryKind::Beam: return beam(n);
      case GeometryKind::GeometryReference: return reference(n);
      // Whatever has no case of its own is treated as wiring and its index is used on the wiring
      // table, so a new kind needs a case before it can reach this point.
      default: return wiring(n);
    }
  }

  void beam(const GeometryNode& b) {
    out_.beginObject();
    // The meaning of the text slots depends on the kind: slot 0 is the name throughout, but slot 1
    // is the model here, the geometry in a reference and the connector type in a wiring object.
    text("beamType", b.beamType());
    text("model", b.text[1]);
    text("name", b.text[0]);
    text("position", b.text[2]);
    out_.key("type").text("Beam");
    out_.endObject();
  }

  void reference(const GeometryNode& r) {
    out_.beginObject();
    text("geometry", r.text[1]);
    text("name", r.text[0]);
    text("position", r.text[2]);
    out_.key("type").text("GeometryReference");
    out_.endObject();
  }

  void wiring(const GeometryNode& w) {
    // The numbers live in a table of their own, and the node carries only the index into it.
    const GdtfWiringNumbers& numbers = d_.wiring[w.wiring()];
    out_.beginObject();
    text("componentType", w.text[2]);
    text("connectorType", w.text[1]);
    number("cosPhi", numbers.cosPhi);
    number("electricalPayLoad", numbers.electricalPayLoad);
    text("name", w.text[0]);
    out_.endObject();
  }

  // The children of `kind` under `key`, the key left out when there are none.
  void children(const json::Key& key, const GeometryNode& parent, GeometryKind kind) {
    // Asking first avoids both an empty array and a walk over the children.
    if (!parent.hasChild(kind)) return;
    out_.key(key).beginArray();
    for (auto at = parent.firstChild(); at != kNoNode; at = d_.nodes[at].next) {
      // Children of all kinds hang on one chain in document order, so each call walks the chain
      // and picks out its own kind.
      if (d_.nodes[at].kind != kind) continue;
      item(d_.nodes[at]);
      flushWhenFull();
    }
    out_.endArray();
  }

  // A Geometry or Axis node, its children sorted by kind into its list keys.
  void node(const GeometryNode& g) {
    out_.beginObject();
    // Child nodes come back here through item(), one level of calls per level of nesting; the
    // depth limit applied by the reader bounds this recursion.
    children("axes", g, GeometryKind::Axis);
    children("beams", g, GeometryKind::Beam);
    children("geometries", g, GeometryKind::Geometry);
    children("geometryReferences", g, GeometryKind::GeometryReference);
    text("model", g.text[1]);
    text("name", g.text[0]);
    text("position", g.text[2]);
    out_.key("type").text(g.kind == GeometryKind::Axis ? "Axis" : "Geometry");
    // Wiring comes last, apart from the other child lists, because "wiringObjects" sorts after
    // "type".
    children("wiringObjects", g, GeometryKind::WiringObject);
    out_.endObject();
  }

  // The model and the sink are borrowed, so both must outlive the writer.
  const Description& d_;
  DocumentSink& sink_;
  json::TextWriter out_;
  std::string scratch_;
};

class StringSink : public DocumentSink {
 public:
  void write(std::string_view piece) override { text.append(piece); }
  std::string text;
};

}  // namespace

Result<void> writeSimplifiedDocument(std::string_view descriptionXml, DocumentSink& sink, bool insideString) {
  // The texts of the model point into `descriptionXml`, so that text must stay alive until write()
  // returns.
  const auto read = readDescription(descriptionXml);
  if (!read) return Failure{"Failed to parse GDTF XML: " + read.failure().detail};
  DocumentWriter(*read, sink, insideString).write();
  return {};
}

Result<std::string> simplify_gdtf_xml(std::string_view descriptionXml) {
  StringSink sink;
  if (auto written = writeSimplifiedDocument(descriptionXml, sink); !written) return written.failure();
  // A member of a local is not moved on return by itself; the explicit move saves copying the
  // whole document.
  return std::move(sink.text);
}

}  // namespace kalverin::gdtf
