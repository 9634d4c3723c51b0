// The failure of the last system call, as an error code.
#pragma once

#include <cerrno>
#include <system_error>

namespace kalverin {

inline std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace kalverin
