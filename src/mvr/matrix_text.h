// MVR matrix texts: four brace groups, three columns and the translation.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::mvr {

using Matrix4 = std::array<std::array<double, 4>, 4>;  // [row][column]

inline constexpr const char* kIdentityMatrixText = "{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}";

inline constexpr Matrix4 kIdentityMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The product of the texts, the first outermost, as four columns of four numbers.
std::string compose_mvr_matrices(const std::vector<std::string_view>& texts);

// The steps of that product, for a placement shared by many texts to be read once:
// the matrix a text gives (the identity for any other shape than four groups),
// the product of two, and a product written as compose_mvr_matrices writes it.
Matrix4 readMvrMatrix(std::string_view text);
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
std::string composedText(const Matrix4& product);

// One column: "{m0,m1,m2,w}".
std::string format_mvr_column(const Matrix4& matrix, int column, int w);

// A decimal floating-point number alone in the text; infinities and NaN refused.
bool readFiniteNumber(std::string_view text, double& value);

}  // namespace kalverin::mvr
