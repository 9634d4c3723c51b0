/*
 * Finds catch clauses that reach across modules by searching source text with regular expressions.
 * sourceFiles loads every .h and .cpp file with its module and its text passed through codeOnly,
 * so words in comments and strings cannot match. foreignCatches then goes over the files twice,
 * first to note which modules define each type and then to look up the types that are caught.
 */
#include "source_modules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>

#include "temp_folder.h"

namespace kalverin::testing {
namespace {

namespace fs = std::filesystem;

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end of the literal opened by `quote` at `at`, past its closing quote.
std::size_t endOfQuoted(std::string_view text, std::size_t at, char quote) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    // Steps over the escaped character, so the inner quotes of "a\"b" do not end the literal.
    if (text[i] == '\\') ++i;
    else if (text[i] == quote) return i + 1;
  }
  return text.size();
}

// A raw string R"delimiter( … )delimiter" opened at `at` (its quote); past its end.
std::size_t endOfRaw(std::string_view text, std::size_t at) {
  const std::size_t open = text.find('(', at);
  if (open == std::string_view::npos) return text.size();
  // The closing mark repeats the delimiter: R"x(a)x" ends at )x" and not at the first quote
  // inside.
  const std::string close = ")" + std::string(text.substr(at + 1, open - at - 1)) + "\"";
  const std::size_t end = text.find(close, open);
  return end == std::string_view::npos ? text.size() : end + close.size();
}

// Whether the quote at `at` opens a raw string: R, with an encoding prefix or none, before it.
bool opensRaw(std::string_view text, std::size_t at) {
  if (at == 0 || text[at - 1] != 'R') return false;
  std::size_t start = at - 1;
  while (start > 0 && isIdentifierChar(text[start - 1])) --start;
  // What stands before the R decides: u8R opens a raw string, while a longer name that merely ends
  // in R does not.
  const std::string_view prefix = text.substr(start, at - 1 - start);
  return prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
}

// "zip/writer.cpp" belongs to "zip"; a file directly in the source folder is a module of its own,
// under its file name.
std::string moduleOf(const fs::path& relative) {
  const fs::path first = *relative.begin();
  return first == relative ? relative.string() : first.string();
}

// The last name of a qualified one: "zip::ZipWriteError" gives "ZipWriteError".
std::string lastName(const std::string& qualified) {
  const auto colons = qualified.rfind("::");
  return colons == std::string::npos ? qualified : qualified.substr(colons + 2);
}

struct SourceFile {
  std::string relative;
  std::string module;
  std::string code;
};

std::vector<SourceFile> sourceFiles(const fs::path& folder) {
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const fs::path relative = entry.path().lexically_relative(folder);
    files.push_back({relative.string(), moduleOf(relative), codeOnly(readAll(entry.path()))});
  }
  // Directory iteration has no fixed order; sorting keeps the findings the same from run to run.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.relative < b.relative; });
  return files;
}

}  // namespace

std::string codeOnly(std::string_view source) {
  std::string code(source);
  // Overwrites with spaces and keeps line breaks, so the text keeps its length and every position
  // its line.
  const auto blank = [&code](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (code[i] != '\n') code[i] = ' ';
  };
  // Looks for openings in the untouched source and jumps past each whole match, so a "//" inside a
  // string starts no comment and a quote inside a comment starts no string.
  for (std::size_t i = 0; i < source.size();) {
    std::size_t end = i;
    if (source.compare(i, 2, "//") == 0) {
      end = std::min(source.find('\n', i), source.size());
    } else if (source.compare(i, 2, "/*") == 0) {
      const std::size_t close = source.find("*/", i + 2);
      end = close == std::string_view::npos ? source.size() : close + 2;
    } else if (source[i] == '"') {
      end = opensRaw(source, i) ? endOfRaw(source, i) : endOfQuoted(source, i, '"');
    } else if (source[i] == '\'' && (i == 0 || !std::isdigit(static_cast<unsigned char>(source[i - 1])))) {
      end = endOfQuoted(source, i, '\'');  // not a digit separator (60'000)
    }
    // Nothing opened here, so the character stays as code.
    if (end == i) {
      ++i;
      continue;
    }
    blank(i, end);
    i = end;
  }
  return code;
}

std::vector<ForeignCatch> foreignCatches(const fs::path& sourceFolder) {
  // The opening brace is required, so a forward declaration such as "class A;" does not count as a
  // definition.
  static const std::regex definition(R"(\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{]*)?\{)");
  static const std::regex caught(R"(\bcatch\s*\(\s*(?:const\s+)?(?:typename\s+)?((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*))");
  const std::vector<SourceFile> files = sourceFiles(sourceFolder);
  // Must be complete before the second pass, as a file may catch a type defined in one that sorts
  // after it.
  std::map<std::string, std::set<std::string>> definers;  // type name → the modules that define it
  for (const auto& file : files)
    for (std::sregex_iterator it(file.code.begin(), file.code.end(), definition), end; it != end; ++it)
      definers[(*it)[1]].insert(file.module);
  std::vector<ForeignCatch> found;
  for (const auto& file : files) {
    for (std::sregex_iterator it(file.code.begin(), file.code.end(), caught), end; it != end; ++it) {
      std::string type = (*it)[1];
      // "zip :: ZipWriteError" and "zip::ZipWriteError" are reported alike.
      type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                 type.end());
      const auto modules = definers.find(lastName(type));
      // Types are matched by their last name only, so a type of that name defined in the catching
      // module makes the clause its own.
      if (modules == definers.end() || modules->second.contains(file.module)) continue;
      // With several defining modules, the alphabetically first is named.
      found.push_back({file.relative, type, *modules->second.begin()});
    }
  }
  return found;
}

}  // namespace kalverin::testing
