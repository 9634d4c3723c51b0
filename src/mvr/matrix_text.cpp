#include "mvr/matrix_text.h"

#include <charconv>
#include <cmath>

#include "mvr/xml_text.h"

namespace kalverin::mvr {
namespace {

constexpr Matrix4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads the first three entries of one brace group.
bool readGroup(std::string_view group, std::array<double, 3>& values) {
  group = group.substr(0, group.find('}'));
  for (int i = 0; i < 3; ++i) {
    const auto comma = group.find(',');
    if (i < 2 && comma == std::string_view::npos) return false;
    if (!readFiniteNumber(trimmed(group.substr(0, comma)), values[i])) return false;
    group = comma == std::string_view::npos ? std::string_view{} : group.substr(comma + 1);
  }
  return true;
}

Matrix4 readMatrix(std::string_view text) {
  const auto open = text.find('{');
  if (open == std::string_view::npos) return kIdentity;
  text.remove_prefix(open + 1);
  std::vector<std::array<double, 3>> groups;
  while (true) {
    const auto next = text.find('{');
    std::array<double, 3> values{};
    if (!readGroup(text.substr(0, next), values)) return kIdentity;
    groups.push_back(values);
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  if (groups.size() != 4) return kIdentity;
  Matrix4 m = kIdentity;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 3; ++row) m[row][column] = groups[column][row];
  return m;
}

std::string columnNumber(double value) { return value == 0 ? "0" : decimalText(value); }

std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// -?[0-9]+(\.[0-9]*)?(e-?[0-9]+)?, the schema's number form with the exponent's digits required, and finite.
bool isWritableNumber(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const std::size_t whole = digitsAt(text, at);
  if (whole == 0) return false;
  at += whole;
  if (at < text.size() && text[at] == '.') at += 1 + digitsAt(text, at + 1);
  if (at < text.size() && text[at] == 'e') {
    at += at + 1 < text.size() && text[at + 1] == '-' ? 2 : 1;
    const std::size_t exponent = digitsAt(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  double value = 0;
  return at == text.size() && readFiniteNumber(text, value);
}

}  // namespace

bool readFiniteNumber(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

bool isWritableMatrixText(std::string_view text) {
  for (int group = 0; group < 4; ++group) {
    if (!text.starts_with('{')) return false;
    const auto close = text.find('}');
    if (close == std::string_view::npos) return false;
    std::string_view numbers = text.substr(1, close - 1);
    for (int n = 0; n < 3; ++n) {
      const auto comma = numbers.find(',');
      if ((n < 2) != (comma != std::string_view::npos)) return false;
      if (!isWritableNumber(numbers.substr(0, comma))) return false;
      numbers = comma == std::string_view::npos ? std::string_view{} : numbers.substr(comma + 1);
    }
    text.remove_prefix(close + 1);
  }
  return text.empty();
}

std::string format_mvr_column(const Matrix4& matrix, int column, int w) {
  return "{" + columnNumber(matrix[0][column]) + "," + columnNumber(matrix[1][column]) + "," +
         columnNumber(matrix[2][column]) + "," + std::to_string(w) + "}";
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) product[r][c] += a[r][k] * b[k][c];
  return product;
}

Matrix4 multiply_mvr_matrices(const std::vector<std::string_view>& texts) {
  Matrix4 product = kIdentity;
  for (const auto text : texts) product = multiply(product, readMatrix(text));
  return product;
}

std::string mvr_matrix_text(const Matrix4& matrix) {
  std::string text;
  text.reserve(96);
  for (int column = 0; column < 4; ++column) text += format_mvr_column(matrix, column, column == 3 ? 1 : 0);
  return text;
}

std::string compose_mvr_matrices(const std::vector<std::string_view>& texts) {
  return mvr_matrix_text(multiply_mvr_matrices(texts));
}

}  // namespace kalverin::mvr
