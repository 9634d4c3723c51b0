// An in-memory cookie store that several HTTP clients share, on any thread.
#pragma once

#include <array>
#include <mutex>

#include <curl/curl.h>

#include "text/result.h"

namespace kalverin {

class CookieStore {
 public:
  CookieStore();
  ~CookieStore();
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  // Makes the transfer record its cookies here and send the matching ones; fails when the
  // store could not be created.
  Result<void> attach(CURL* handle);

 private:
  static void lockData(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlockData(CURL*, curl_lock_data data, void* self);

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

}  // namespace kalverin
