// Exceptions stay inside the module that throws them: at a module's edge a failure is a Result.
#include <gtest/gtest.h>

#include "source_modules.h"
#include "temp_folder.h"

namespace kalverin::testing {
namespace {

// Gives one line per catch, so an empty string means that none was found and a failed comparison
// names the file and the type.
std::string described(const std::vector<ForeignCatch>& catches) {
  std::string text;
  for (const auto& c : catches) text += c.file + " catches " + c.type + " of " + c.definedIn + "\n";
  return text;
}

TEST(ModuleEdges, NoModuleCatchesAnExceptionTypeOfAnother) {
  // Scans the project's real sources, so a new catch across modules fails here without a change to
  // this test.
  EXPECT_EQ(described(foreignCatches(KALVERIN_SOURCE_DIR)), "");
}

TEST(ModuleEdges, TellACatchOfAnotherModulesTypeFromCatchesOfItsOwnAndOfLibraries) {
  // Entry is declared but has no body. A caller that catches it must not be reported, because a
  // bare declaration does not make zip the owner of the type.
  const std::string zipError = "class ZipWriteError : public std::runtime_error {\n};\nstruct Entry;\n";
  // The rows with comments and literals hold text that looks like a catch. The quote character and
  // the digit separator in `60'000` must not be taken for the start of a string or character
  // literal, or the scan would lose its place.
  const struct {
    const char* label;
    std::string caller;  // src/mvr/archive.cpp beside zip's error and mvr's own Stop
    std::string found;
  } cases[] = {
      {"another module's type", "try { add(); } catch (const zip::ZipWriteError& e) { fail(e); }",
       "mvr/archive.cpp catches zip::ZipWriteError of zip\n"},
      {"unqualified, without const", "try { add(); } catch (ZipWriteError&) {}", "mvr/archive.cpp catches ZipWriteError of zip\n"},
      {"a type of its own", "try { add(); } catch (const Stop& stop) {}", ""},
      {"what libraries throw", "try { add(); } catch (const std::system_error&) {} catch (const Json::exception&) {} catch (...) {}", ""},
      {"only declared here, defined elsewhere", "struct Entry;\ntry { add(); } catch (const Entry&) {}", ""},
      {"in comments", "// catch (const zip::ZipWriteError&)\n/* catch (ZipWriteError&) */", ""},
      {"in literals", "const char* a = \"catch (ZipWriteError& e)\"; char q = '\"'; int n = 60'000;\n"
                      "const char* js = R\"js(promise.catch((ZipWriteError) => {}))js\";",
       ""},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh tree. The first folder of a path is the module's name: zip defines
    // the error and mvr catches it.
    TempFolder src;
    src.write("zip/zip_writer.h", zipError);
    src.write("mvr/stop.h", "struct Stop {};\n");
    src.write("mvr/archive.cpp", c.caller);
    EXPECT_EQ(described(foreignCatches(src.path())), c.found) << c.label;
  }
}

}  // namespace
}  // namespace kalverin::testing
