// GET requests over HTTPS only, for the update check and the download: certificate
// checks always on, redirects only to HTTPS, bounded in time and in size.
#pragma once

#include "framework/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace norvane {

struct HttpsLimits {
  long connect_timeout_seconds = 20;
  // A transfer that moves no byte for this long is given up.
  long stall_timeout_seconds = 30;
  std::uint64_t max_bytes = 0;
};

struct HttpsRequest {
  std::string url;
  std::string accept;
  std::string user_agent;
  HttpsLimits limits;
  // A PEM file of certificates trusted in addition to the system's; empty for none.
  std::string extra_ca_file;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// Called for each received piece of a successful response: its length and the
// length the server announced, if any.
using PieceReceived = std::function<void(std::size_t length, std::optional<std::uint64_t> announced)>;

// The response, whatever its status; a failure only when no complete response was
// had. With `pieces`, a response whose status is not 2xx stops at its headers and
// comes back without a body.
Result<HttpsResponse> https_get(const HttpsRequest& request, const PieceReceived& pieces = {});

}  // namespace norvane
