// The failure of a system call, from its errno: the system's text, with the statuses that
// callers tell apart (a missing entry, an entry that is there already).
#pragma once

#include <cerrno>
#include <system_error>

#include "text/result.h"

namespace kalverin {

inline Failure systemFailure(int error) {
  const FailureStatus status = error == ENOENT   ? FailureStatus::NotFound
                               : error == EEXIST ? FailureStatus::Exists
                                                 : FailureStatus::Failed;
  return Failure{std::generic_category().message(error), std::nullopt, status};
}

// The failure of the last system call.
inline Failure lastSystemFailure() { return systemFailure(errno); }

}  // namespace kalverin
