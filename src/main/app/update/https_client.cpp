#include "app/update/https_client.hpp"

#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace norvane {
namespace {

struct Transfer {
  CURL* curl;
  const HttpsRequest* request;
  const PieceReceived* pieces;
  HttpsResponse response;
  std::string failure;  // why the transfer was stopped from inside
};

std::string mib(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

std::optional<std::uint64_t> announced_length(CURL* curl) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (*t.pieces && (status < 200 || status > 299)) return 0;  // no progress for an error page
  const std::uint64_t cap = t.request->limits.max_bytes;
  const auto announced = announced_length(t.curl);
  if (cap != 0 && ((announced && *announced > cap) || t.response.body.size() + length > cap)) {
    t.failure = "the response is larger than the limit of " + mib(cap);
    return 0;
  }
  if (t.response.body.empty() && announced) t.response.body.reserve(static_cast<std::size_t>(*announced));
  t.response.body.append(data, length);
  if (*t.pieces) (*t.pieces)(length, announced);
  return length;
}

// The system's trusted certificates followed by the extra ones, as one PEM blob:
// curl's own CA option would replace the system's list instead of adding to it.
std::optional<std::string> ca_bundle_with(const std::string& extra_file, std::string& failure) {
  std::string bundle;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info != nullptr && info->cainfo != nullptr) {
    std::ifstream system_bundle(info->cainfo, std::ios::binary);
    std::ostringstream s;
    s << system_bundle.rdbuf();
    bundle = s.str() + "\n";
  }
  std::ifstream extra(extra_file, std::ios::binary);
  if (!extra) {
    failure = "cannot read the certificate file " + extra_file;
    return std::nullopt;
  }
  std::ostringstream s;
  s << extra.rdbuf();
  return bundle + s.str();
}

}  // namespace

Result<HttpsResponse> https_get(const HttpsRequest& request, const PieceReceived& pieces) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Failure{"cannot start a network request"};
  Transfer t{curl.get(), &request, &pieces, {}, {}};
  std::string accept_header = "Accept: " + request.accept;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, accept_header.c_str()), curl_slist_free_all);
  std::string ca_blob;
  if (!request.extra_ca_file.empty()) {
    std::string failure;
    const auto bundle = ca_bundle_with(request.extra_ca_file, failure);
    if (!bundle) return Failure{failure};
    ca_blob = *bundle;
  }

  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_blob.empty()) {
    curl_blob blob{ca_blob.data(), ca_blob.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.limits.connect_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.limits.stall_timeout_seconds);
  if (request.limits.max_bytes != 0) {
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.max_bytes));
  }
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads must not get SIGALRM
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
  if (!t.failure.empty()) return Failure{t.failure};
  if (code == CURLE_WRITE_ERROR && pieces && (t.response.status < 200 || t.response.status > 299)) {
    t.response.body.clear();
    return std::move(t.response);
  }
  if (code == CURLE_FILESIZE_EXCEEDED) {
    return Failure{"the response is larger than the limit of " + mib(request.limits.max_bytes)};
  }
  if (code != CURLE_OK) return Failure{error[0] != '\0' ? std::string(error) : curl_easy_strerror(code)};
  return std::move(t.response);
}

}  // namespace norvane
