// Reads the scene description of an MVR file with tinyxml2, pugixml and libxml2 and tells,
// as JSON, where they see other than our own reader, what markup beyond the format it holds,
// the model files each of them finds for each object, and what xmllint says against the
// schema given. Exits 1 when a reader differs or such markup is there, 2 when the file cannot
// be read.
//   mvr-scene-readers FILE.mvr SCHEMA.xsd
#include <iostream>

#include <nlohmann/json.hpp>

#include "scene_readers.h"
#include "zip/zip_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mvr-scene-readers FILE.mvr SCHEMA.xsd\n";
    return 2;
  }
  using kalverin::Failure;
  using kalverin::Result;
  auto archive = kalverin::zip::ZipReader::open(argv[1]);
  const auto index = archive ? archive->find("GeneralSceneDescription.xml") : std::nullopt;
  auto description = index ? archive->openMember(*index) : Result<kalverin::zip::ZipMember>(Failure{});
  auto bytes = description ? description->readAll() : Result<kalverin::zip::Bytes>(Failure{});
  if (!bytes) {
    std::cerr << "mvr-scene-readers: no scene description in " << argv[1] << "\n";
    return 2;
  }
  const std::string xml(kalverin::zip::textOf(*bytes));
  const auto differences = kalverin::testing::readerDifferences(xml);
  const auto markup = kalverin::testing::extraMarkup(xml);
  nlohmann::ordered_json models = nlohmann::ordered_json::object();
  for (const auto& view : {kalverin::testing::tinyxml2View(xml), kalverin::testing::pugixmlView(xml),
                           kalverin::testing::libxml2View(xml)})
    models[view.reader] = view.models;
  const nlohmann::ordered_json report = {
      {"objects", kalverin::testing::ownView(xml).objects.size()},
      {"models", models},
      {"differences", differences},
      {"markup", markup},
      {"schema", kalverin::testing::schemaComplaints(xml, argv[2])},
  };
  std::cout << report.dump(2) << "\n";
  return differences.empty() && markup.empty() ? 0 : 1;
}
