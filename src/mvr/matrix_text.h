// MVR matrix texts: four brace groups, three columns and the translation.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalverin::mvr {

using Matrix4 = std::array<std::array<double, 4>, 4>;  // [row][column]

inline constexpr const char* kIdentityMatrixText = "{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}";
// The identity as the scene description writes an object's matrix: three columns and the translation.
inline constexpr const char* kIdentityObjectMatrixText = "{1,0,0}{0,1,0}{0,0,1}{0,0,0}";

inline constexpr Matrix4 kIdentityMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The product of the texts, the first outermost, as four columns of four numbers.
std::string compose_mvr_matrices(const std::vector<std::string_view>& texts);

// The same product as numbers, and its text; composing with these avoids reading texts again.
Matrix4 multiply_mvr_matrices(const std::vector<std::string_view>& texts);
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
std::string mvr_matrix_text(const Matrix4& matrix);

// A decimal floating-point number alone in the text; infinities and NaN refused.
bool readFiniteNumber(std::string_view text, double& value);

// Exactly four brace groups of three finite numbers, each written as the scene
// description's schema allows (an optional minus, digits, a point, an exponent).
bool isWritableMatrixText(std::string_view text);

}  // namespace kalverin::mvr
