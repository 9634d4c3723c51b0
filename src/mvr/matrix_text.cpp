/*
 * Reads, multiplies and writes matrix texts. Reading is lenient: readMatrix answers the identity
 * for text it cannot use, so composing never fails. isWritableMatrixText is the strict counterpart
 * and reports false instead. Texts list columns while Matrix4 is indexed [row][column], so reading
 * and writing both swap the two.
 */
#include "mvr/matrix_text.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace kalverin::mvr {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads the first three entries of one brace group.
bool readGroup(std::string_view group, std::array<double, 3>& values) {
  // A group without its closing brace runs to the end of what was passed in.
  group = group.substr(0, group.find('}'));
  for (int i = 0; i < 3; ++i) {
    const auto comma = group.find(',');
    // Two commas are required and anything after a third is ignored: "1,2" fails, while "1,2,3,0"
    // gives 1, 2, 3.
    if (i < 2 && comma == std::string_view::npos) return false;
    if (!readFiniteNumber(trimmed(group.substr(0, comma)), values[i])) return false;
    group = comma == std::string_view::npos ? std::string_view{} : group.substr(comma + 1);
  }
  return true;
}

Matrix4 readMatrix(std::string_view text) {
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
  // Starting from the identity supplies the bottom row 0,0,0,1, which the groups never set. A
  // fourth group {5,6,7} lands in m[0][3], m[1][3] and m[2][3].
  Matrix4 m = kIdentityMatrix;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 3; ++row) m[row][column] = groups[column][row];
  return m;
}

// The longest a number of a column gets: a double in fixed notation, its sign and point.
constexpr std::size_t kNumberRoom = 330;

// A column's number at `out`: the shortest decimal that reads back as it, never in exponent
// form, and 0 for both zeros.
char* columnNumber(char* out, double value) {
  // Negative zero compares equal to 0 too; to_chars would write it as "-0".
  if (value == 0) {
    *out = '0';
    return out + 1;
  }
  return std::to_chars(out, out + kNumberRoom, value, std::chars_format::fixed).ptr;
}

// "{m0,m1,m2,w}" at `out`.
char* column(char* out, const Matrix4& matrix, int column, int w) {
  *out++ = '{';
  // The matrix's own bottom row is not read; the caller passes that number as the single digit
  // `w`.
  for (int row = 0; row < 3; ++row) {
    out = columnNumber(out, matrix[row][column]);
    *out++ = ',';
  }
  *out++ = static_cast<char>('0' + w);
  *out++ = '}';
  return out;
}

std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// -?[0-9]+(\.[0-9]*)?(e-?[0-9]+)?, the schema's number form with the exponent's digits required, and finite.
bool isWritableNumber(std::string_view text) {
  // Traced for "-1.5e-3": the sign moves `at` to 1, the whole digits to 2, the fraction to 4, "e-"
  // to 6 and the exponent to 7, the end. "1." passes; "+1", ".5", "1E5" and "1e" do not.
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

// from_chars takes no leading plus and skips no white space, hence the stripping here and
// trimmed() in readGroup. `value` may be written even when the answer is false, as for "1x".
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
      // The first two numbers need a comma after them and the third must have none, so the
      // four-number groups that mvr_matrix_text writes are refused here.
      if ((n < 2) != (comma != std::string_view::npos)) return false;
      if (!isWritableNumber(numbers.substr(0, comma))) return false;
      numbers = comma == std::string_view::npos ? std::string_view{} : numbers.substr(comma + 1);
    }
    text.remove_prefix(close + 1);
  }
  return text.empty();
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  // Zeroed because the sums build up in it, and separate from the inputs so that a caller may
  // assign the result back to one of them.
  Matrix4 product{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) product[r][c] += a[r][k] * b[k][c];
  return product;
}

Matrix4 multiply_mvr_matrices(const std::vector<std::string_view>& texts) {
  // No texts give the identity, and an unreadable text leaves the product unchanged.
  Matrix4 product = kIdentityMatrix;
  for (const auto text : texts) product = multiply(product, readMatrix(text));
  return product;
}

std::string mvr_matrix_text(const Matrix4& matrix) {
  // Each column needs three numbers plus six characters: two braces, three commas and the last
  // digit.
  char text[4 * (3 * kNumberRoom + 8)];
  char* end = text;
  for (int c = 0; c < 4; ++c) end = column(end, matrix, c, c == 3 ? 1 : 0);
  return std::string(text, end);
}

std::string compose_mvr_matrices(const std::vector<std::string_view>& texts) {
  return mvr_matrix_text(multiply_mvr_matrices(texts));
}

}  // namespace kalverin::mvr
