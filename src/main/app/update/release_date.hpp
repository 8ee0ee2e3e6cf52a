// The release date: read from RFC 3339 text, shown in the machine's local time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// Seconds since the Unix epoch, or none when `text` is not an RFC 3339 date-time
// ("2025-01-31T22:30:00Z", "2025-01-31T22:30:00.5+08:00").
std::optional<std::int64_t> parse_rfc3339(std::string_view text);

// "%Y-%m-%d %H:%M" in the local time zone; empty when the instant cannot be converted.
std::string local_date_text(std::int64_t unix_seconds);

}  // namespace norvane
