/*
 * Performs HTTPS GET requests through libcurl, which is opened and bound at run time on the first
 * request and kept for the life of the process. https_get configures one easy handle per call, and
 * the write callback on_body appends each received piece to a Transfer shared through
 * CURLOPT_WRITEDATA, enforcing the size cap and reporting progress. A stop decided inside on_body
 * surfaces as a curl write error, which https_get then turns into either its recorded failure or a
 * bodiless response.
 */
#include "app/update/https_client.hpp"

#include "framework/loaded_library.hpp"

#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace norvane {
namespace {

// libcurl is loaded on the first request, not with the program: with the TLS, SSH, LDAP and
// Kerberos libraries it needs, loading it took about 10 ms from every start, while only the
// update check and download use it. Its file name has stayed the same since curl 7.16.
constexpr const char* kCurlLibrary = "libcurl.so.4";
// The Curl members below take their types from this build's curl header, so that header's major
// version must match the library loaded by name.
static_assert(LIBCURL_VERSION_MAJOR == 7 || LIBCURL_VERSION_MAJOR == 8, "check the libcurl file name");

// The libcurl functions this client calls, with the declared types of curl's own header.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_version_info) version_info = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Binding stops at the first missing symbol, because && short-circuits, and the whole load then
// fails; a partly bound Curl is never returned.
Result<Curl> load_curl() {
  const auto library = LoadedLibrary::load(kCurlLibrary);
  if (!library.ok()) return Failure{library.error()};
  const LoadedLibrary& l = library.value();
  Curl c;
  const bool complete =
      l.bind("curl_global_init", c.global_init) && l.bind("curl_version_info", c.version_info) &&
      l.bind("curl_easy_init", c.easy_init) && l.bind("curl_easy_cleanup", c.easy_cleanup) &&
      l.bind("curl_easy_setopt", c.easy_setopt) && l.bind("curl_easy_perform", c.easy_perform) &&
      l.bind("curl_easy_getinfo", c.easy_getinfo) && l.bind("curl_easy_strerror", c.easy_strerror) &&
      l.bind("curl_slist_append", c.slist_append) && l.bind("curl_slist_free_all", c.slist_free_all);
  if (!complete) return Failure{std::string(kCurlLibrary) + " lacks a function this program needs"};
  // Runs once per process, since load_curl is reached only through the static in curl_library.
  c.global_init(CURL_GLOBAL_DEFAULT);
  return c;
}

// Loaded and initialised once, by the first request (requests run on worker threads).
const Result<Curl>& curl_library() {
  // A failed load is cached as well, so every later request gets the same error without trying to
  // load again.
  static const Result<Curl> curl = load_curl();
  return curl;
}

// Borrows everything from the frame of https_get; it lives only for the duration of easy_perform.
struct Transfer {
  const Curl& api;
  CURL* curl;
  const HttpsRequest* request;
  const PieceReceived* pieces;
  HttpsResponse response;
  std::string failure;  // why the transfer was stopped from inside
};

std::string mib(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

std::optional<std::uint64_t> announced_length(const Transfer& t) {
  // curl reports -1 when the server sent no Content-Length, which maps to no announced length.
  curl_off_t length = -1;
  if (t.api.easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  long status = 0;
  t.api.easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  // Returning 0 makes curl end the transfer with CURLE_WRITE_ERROR; failure stays empty, so
  // https_get returns the status without a body. Without a pieces callback, error bodies are kept.
  if (*t.pieces && (status < 200 || status > 299)) return 0;  // no progress for an error page
  const std::uint64_t cap = t.request->limits.max_bytes;
  const auto announced = announced_length(t);
  // Example: with a 100 MiB cap and 99 MiB already held, a 2 MiB piece fails here even if no
  // length was announced.
  if (cap != 0 && ((announced && *announced > cap) || t.response.body.size() + length > cap)) {
    t.failure = "the response is larger than the limit of " + mib(cap);
    return 0;
  }
  // Reserves the announced size once, on the first piece, which is already known to be within any
  // cap.
  if (t.response.body.empty() && announced) t.response.body.reserve(static_cast<std::size_t>(*announced));
  t.response.body.append(data, length);
  if (*t.pieces) (*t.pieces)(length, announced);
  return length;
}

// The system's trusted certificates followed by the extra ones, as one PEM blob:
// curl's own CA option would replace the system's list instead of adding to it.
std::optional<std::string> ca_bundle_with(const Curl& api, const std::string& extra_file, std::string& failure) {
  std::string bundle;
  const curl_version_info_data* info = api.version_info(CURLVERSION_NOW);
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
  const Result<Curl>& library = curl_library();
  if (!library.ok()) return Failure{"cannot start a network request: " + library.error()};
  const Curl& api = library.value();

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(api.easy_init(), api.easy_cleanup);
  if (!curl) return Failure{"cannot start a network request"};
  Transfer t{api, curl.get(), &request, &pieces, {}, {}};
  std::string accept_header = "Accept: " + request.accept;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      api.slist_append(nullptr, accept_header.c_str()), api.slist_free_all);
  std::string ca_blob;
  if (!request.extra_ca_file.empty()) {
    std::string failure;
    const auto bundle = ca_bundle_with(api, request.extra_ca_file, failure);
    if (!bundle) return Failure{failure};
    ca_blob = *bundle;
  }

  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = "";
  api.easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_blob.empty()) {
    // CURL_BLOB_NOCOPY makes curl read ca_blob in place, so ca_blob must outlive easy_perform,
    // which it does as a local of this function.
    curl_blob blob{ca_blob.data(), ca_blob.size(), CURL_BLOB_NOCOPY};
    api.easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  }
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.limits.connect_timeout_seconds);
  // Together with LOW_SPEED_TIME, this means fewer than 1 byte per second for
  // stall_timeout_seconds aborts the transfer.
  api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.limits.stall_timeout_seconds);
  if (request.limits.max_bytes != 0) {
    // Lets curl refuse an over-size response from its announced length before the body arrives;
    // the refusal is reported at the CURLE_FILESIZE_EXCEEDED check below.
    api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.max_bytes));
  }
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads must not get SIGALRM
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = api.easy_perform(c);
  // Read even on failure, because the write-error branch below tells an error page from a real
  // failure by this status.
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
  // A stop from on_body must win over curl's generic write-error code.
  if (!t.failure.empty()) return Failure{t.failure};
  if (code == CURLE_WRITE_ERROR && pieces && (t.response.status < 200 || t.response.status > 299)) {
    t.response.body.clear();
    return std::move(t.response);
  }
  if (code == CURLE_FILESIZE_EXCEEDED) {
    return Failure{"the response is larger than the limit of " + mib(request.limits.max_bytes)};
  }
  // The buffer starts empty, so a non-empty one means curl wrote a more specific message than its
  // code's text.
  if (code != CURLE_OK) return Failure{error[0] != '\0' ? std::string(error) : api.easy_strerror(code)};
  return std::move(t.response);
}

}  // namespace norvane
