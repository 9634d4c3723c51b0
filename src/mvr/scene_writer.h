// Writes GeneralSceneDescription.xml from the export records, line by line
// from fixed templates: the layout, indents included, is the file's content.
#pragma once

#include <vector>

#include "mvr/export_records.h"
#include "mvr/text_sink.h"

namespace kalverin::mvr {

void writeSceneDescription(const ShowData& show, TextSink& out);

void render_layer(const MvrData& layer, int indent, TextSink& out);
// Writes nothing for an empty list.
void render_children(const std::vector<MvrData>& children, int indent, TextSink& out);
void render_fixture(const MvrData& fixture, int indent, TextSink& out);
// The Classing line at `indent`, or nothing without a classing.
void classing_node(const MvrData& object, int indent, TextSink& out);
// The Geometries element of a truss or scene object at indent + 2, or nothing.
void render_geometries(const MvrData& object, int indent, TextSink& out);

}  // namespace kalverin::mvr
