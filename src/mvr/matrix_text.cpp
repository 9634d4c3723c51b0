#include "mvr/matrix_text.h"

#include <charconv>
#include <cmath>

#include "mvr/xml_text.h"

namespace kalverin::mvr {
namespace {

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

std::string columnNumber(double value) { return value == 0 ? "0" : decimalText(value); }

}  // namespace

bool readFiniteNumber(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

std::string format_mvr_column(const Matrix4& matrix, int column, int w) {
  return "{" + columnNumber(matrix[0][column]) + "," + columnNumber(matrix[1][column]) + "," +
         columnNumber(matrix[2][column]) + "," + std::to_string(w) + "}";
}

Matrix4 readMvrMatrix(std::string_view text) {
  const auto open = text.find('{');
  if (open == std::string_view::npos) return kIdentityMatrix;
  text.remove_prefix(open + 1);
  std::vector<std::array<double, 3>> groups;
  while (true) {
    const auto next = text.find('{');
    std::array<double, 3> values{};
    if (!readGroup(text.substr(0, next), values)) return kIdentityMatrix;
    groups.push_back(values);
    if (next == std::string_view::npos) break;
    if (groups.size() == 4) return kIdentityMatrix;  // a fifth group: the text is no matrix
    text.remove_prefix(next + 1);
  }
  if (groups.size() != 4) return kIdentityMatrix;
  Matrix4 m = kIdentityMatrix;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 3; ++row) m[row][column] = groups[column][row];
  return m;
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) product[r][c] += a[r][k] * b[k][c];
  return product;
}

std::string composedText(const Matrix4& product) {
  return format_mvr_column(product, 0, 0) + format_mvr_column(product, 1, 0) + format_mvr_column(product, 2, 0) +
         format_mvr_column(product, 3, 1);
}

std::string compose_mvr_matrices(const std::vector<std::string_view>& texts) {
  Matrix4 product = kIdentityMatrix;
  for (const auto text : texts) product = multiply(product, readMvrMatrix(text));
  return composedText(product);
}

}  // namespace kalverin::mvr
