/*
 * Lets several libcurl handles use one cookie list through a share object, whose lock callbacks
 * find their mutexes by way of the store's own address. The store must therefore stay in place and
 * outlive the handles attached to it.
 */
#include "net/cookie_store.h"

#include "net/curl_global.h"

namespace kalverin {

CookieStore::CookieStore() {
  if (!ensureCurlGlobal()) return;
  share_ = curl_share_init();
  if (!share_) return;
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieStore::lockData);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieStore::unlockData);
  // The lock callbacks are in place before any data is shared; if sharing is refused, a null
  // share_ makes attach fail.
  if (curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    curl_share_cleanup(share_);
    share_ = nullptr;
  }
}

CookieStore::~CookieStore() {
  if (share_) curl_share_cleanup(share_);
}

Result<void> CookieStore::attach(CURL* handle) {
  if (!share_) return Failure{"the cookie store could not be created"};
  curl_easy_setopt(handle, CURLOPT_SHARE, share_);
  // An empty file name switches the cookie engine on without reading any file.
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  return {};
}

// One mutex for each kind of data, so locking one kind does not hold up another.
void CookieStore::lockData(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CookieStore*>(self)->locks_.at(data).lock();
}

void CookieStore::unlockData(CURL*, curl_lock_data data, void* self) {
  static_cast<CookieStore*>(self)->locks_.at(data).unlock();
}

}  // namespace kalverin
