#include "mvr/scene_writer.h"

#include <cstdint>
#include <string>

#include "mvr/xml_text.h"

namespace kalverin::mvr {
namespace {

void line(TextSink& out, int indent, std::string_view text) {
  out.write(std::string(static_cast<std::size_t>(indent), ' '));
  out.write(text);
  out.write("\n");
}

// An element whose text is the escaped value: <Tag>value</Tag>.
void textElement(TextSink& out, int indent, std::string_view tag, std::string_view value) {
  std::string text;
  text.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
  line(out, indent, text);
}

void escapedElement(TextSink& out, int indent, std::string_view tag, std::string_view value) {
  textElement(out, indent, tag, escape_xml(value));
}

void nonEmptyElement(TextSink& out, int indent, std::string_view tag, const std::optional<std::string>& value) {
  if (value && !value->empty()) escapedElement(out, indent, tag, *value);
}

std::string openingTag(std::string_view tag, const MvrData& object) {
  return "<" + std::string(tag) + " name=\"" + escape_xml(object.name) + "\" uuid=\"" + escape_xml(object.uuid) +
         "\">";
}

std::string closingTag(std::string_view tag) { return "</" + std::string(tag) + ">"; }

std::string yesNo(bool value) { return value ? "Yes" : "No"; }

// Universe 0 is taken as universe 1, the first one.
std::uint32_t absoluteAddress(const MvrAddress& address) {
  const std::uint32_t universe = address.universe == 0 ? 1 : address.universe;
  return address.address + (universe - 1) * 512u;
}

enum class Kind { Truss, SceneObject, GroupObject, FocusPoint, Support };

void render_object(Kind kind, std::string_view tag, const MvrData& object, int indent, TextSink& out) {
  line(out, indent, openingTag(tag, object));
  escapedElement(out, indent + 2, "Matrix", object.matrix);
  if (kind == Kind::SceneObject) render_geometries(object, indent, out);
  if (kind != Kind::Support) classing_node(object, indent + 2, out);
  if (kind == Kind::Truss) render_geometries(object, indent, out);
  if (kind == Kind::Truss || kind == Kind::SceneObject || kind == Kind::GroupObject)
    render_children(object.children, indent + 2, out);
  line(out, indent, closingTag(tag));
}

void render_child(const MvrData& child, int indent, TextSink& out) {
  const std::string& type = child.type;
  if (type == "MVRLayer") render_layer(child, indent, out);
  else if (type == "MVRFixture") render_fixture(child, indent, out);
  else if (type == "MVRTruss") render_object(Kind::Truss, "Truss", child, indent, out);
  else if (type == "MVRSceneObject") render_object(Kind::SceneObject, "SceneObject", child, indent, out);
  else if (type == "MVRGroupObject") render_object(Kind::GroupObject, "GroupObject", child, indent, out);
  else if (type == "MVRFocusPoint") render_object(Kind::FocusPoint, "FocusPoint", child, indent, out);
  else if (type == "MVRSupport") render_object(Kind::Support, "Support", child, indent, out);
}

void render_positions(const std::vector<PositionEntry>& positions, TextSink& out) {
  if (positions.empty()) return;
  line(out, 9, "<AUXData>");
  line(out, 9, "<Positions>");
  for (const auto& position : positions)
    line(out, 11, "<Position uuid=\"" + escape_xml(position.uuid) + "\" name=\"" + escape_xml(position.name) + "\"/>");
  line(out, 9, "</Positions>");
  line(out, 9, "</AUXData>");
}

}  // namespace

void writeSceneDescription(const ShowData& show, TextSink& out) {
  line(out, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  line(out, 0, "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"KALVERIN\" version=\"1.0\">");
  line(out, 0, "<UserData/>");
  line(out, 0, "<Scene>");
  render_positions(show.positions, out);
  line(out, 0, "<Layers>");
  for (const auto& object : show.objects)
    if (object.type == "MVRLayer") render_layer(object, 6, out);
  line(out, 0, "</Layers>");
  line(out, 0, "</Scene>");
  line(out, 0, "</GeneralSceneDescription>");
}

void render_layer(const MvrData& layer, int indent, TextSink& out) {
  line(out, indent, openingTag("Layer", layer));
  escapedElement(out, 4, "Matrix", layer.matrix);
  render_children(layer.children, indent + 2, out);
  line(out, indent, closingTag("Layer"));
}

void render_children(const std::vector<MvrData>& children, int indent, TextSink& out) {
  if (children.empty()) return;
  line(out, indent, "<ChildList>");
  for (const auto& child : children) render_child(child, indent + 2, out);
  line(out, indent, "</ChildList>");
}

void render_fixture(const MvrData& fixture, int indent, TextSink& out) {
  const int inner = indent + 2;
  line(out, indent, openingTag("Fixture", fixture));
  escapedElement(out, inner, "Matrix", fixture.matrix);
  escapedElement(out, inner, "GDTFSpec", fixture.gdtfSpec.value_or(""));
  escapedElement(out, inner, "GDTFMode", fixture.gdtfMode.value_or(""));
  escapedElement(out, inner, "FixtureID", fixture.fixtureID.value_or(""));
  textElement(out, inner, "FixtureIDNumeric", std::to_string(fixture.fixtureIDNumeric.value_or(0)));
  if (fixture.unitNumber) textElement(out, inner, "UnitNumber", std::to_string(*fixture.unitNumber));
  nonEmptyElement(out, inner, "Focus", fixture.focus);
  nonEmptyElement(out, inner, "Position", fixture.mvrPosition);
  if (fixture.color) {
    const MvrColor& c = *fixture.color;
    textElement(out, inner, "Color", decimalText(c.x) + "," + decimalText(c.y) + "," + decimalText(c.Y));
  }
  if (fixture.dmxInvertPan) textElement(out, inner, "DMXInvertPan", yesNo(*fixture.dmxInvertPan));
  if (fixture.dmxInvertTilt) textElement(out, inner, "DMXInvertTilt", yesNo(*fixture.dmxInvertTilt));
  nonEmptyElement(out, inner, "Function", fixture.function);
  classing_node(fixture, inner, out);
  if (!fixture.addresses.empty()) {
    line(out, indent + 6, "<Addresses>");
    for (const auto& address : fixture.addresses)
      line(out, indent + 8,
           "<Address break=\"" + std::to_string(address.breakId.value_or(0)) + "\">" +
               std::to_string(absoluteAddress(address)) + "</Address>");
    line(out, indent + 6, "</Addresses>");
  }
  line(out, indent, closingTag("Fixture"));
}

void classing_node(const MvrData& object, int indent, TextSink& out) {
  nonEmptyElement(out, indent, "Classing", object.classing);
}

void render_geometries(const MvrData& object, int indent, TextSink& out) {
  std::vector<GeometryPart> parts;
  for (const auto& part : object.geometries)
    if (!part.fileName.empty()) parts.push_back(part);
  if (parts.empty() && object.geometryFile && !object.geometryFile->empty())
    parts.push_back({*object.geometryFile, std::nullopt});
  if (parts.empty()) return;
  line(out, indent + 2, "<Geometries>");
  for (const auto& part : parts) {
    const std::string opening = "<Geometry3D fileName=\"" + escape_xml(part.fileName) + "\"";
    if (!part.matrix || part.matrix->empty()) {
      line(out, indent + 4, opening + "/>");
      continue;
    }
    line(out, indent + 4, opening + ">");
    escapedElement(out, indent + 6, "Matrix", *part.matrix);
    line(out, indent + 4, "</Geometry3D>");
  }
  line(out, indent + 2, "</Geometries>");
}

}  // namespace kalverin::mvr
