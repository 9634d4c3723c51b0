/*
 * Initialises libcurl on the first call and remembers the result, even failure.
 */
#include "net/curl_global.h"

#include <curl/curl.h>

namespace kalverin {

bool ensureCurlGlobal() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace kalverin
