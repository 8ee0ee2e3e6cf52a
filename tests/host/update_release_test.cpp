// What the update check reads: version order, release dates in local time, the
// release description in both shapes and the platform it picks, the endpoint.
#include "app/update/release_date.hpp"
#include "app/update/release_description.hpp"
#include "app/update/updater.hpp"
#include "app/update/version_order.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace norvane {
namespace {

// Parses a version that the test expects to be valid. A refused text is reported as a test failure
// naming that text, and a default SemanticVersion is returned so the comparison still runs instead
// of dereferencing an empty optional.
SemanticVersion v(const char* text) {
  auto parsed = parse_release_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(SemanticVersion{});
}

// Each case is checked in both directions: (a, b) must give `order` and (b, a) must give its
// negation, so the table also shows the order is antisymmetric. For example, "2.6.10" against
// "2.6.9" gives 1 and the swap gives -1, which a plain text comparison would get wrong because '1'
// sorts before '9'.
TEST(UpdateVersionOrder, OrdersReleasesAsSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    // Exactly -1, 0 or 1, as a is before, equal to or after b. The checks compare for equality, so
    // compare_versions must return these exact values and not just a value with the right sign.
    int order;
  };
  const Case cases[] = {
      {"2.6.5", "2.6.5", 0},
      {"2.6.4", "2.6.5", -1},
      {"2.6.10", "2.6.9", 1},
      {"3.0.0", "2.99.99", 1},
      {"10.0.0", "9.0.0", 1},
      {"2.7.0-beta.1", "2.7.0", -1},          // a pre-release comes before its release
      {"2.7.0-beta.1", "2.6.5", 1},           // but after the release before it
      {"2.7.0-alpha", "2.7.0-alpha.1", -1},   // fewer identifiers first
      {"2.7.0-alpha.1", "2.7.0-alpha.beta", -1},  // numbers before words
      {"2.7.0-beta.2", "2.7.0-beta.11", -1},  // numbers compare as numbers
      {"2.7.0-rc.1", "2.7.0-beta.11", 1},
      {"2.6.5+build.7", "2.6.5", 0},          // build metadata plays no part
      {"2.6.5+a", "2.6.5+b", 0},
      {"2.6.6+x", "2.6.5", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(v(c.a), v(c.b)), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(v(c.b), v(c.a)), -c.order) << c.b << " vs " << c.a;
  }
}

// Parsing is strict and trims nothing. It refuses a leading 'v' or a surrounding space, a leading
// zero in a number ("02.6.5") or in a numeric pre-release identifier ("2.6.5-01"), and an empty
// pre-release or build part. It also refuses an empty identifier between dots, an underscore, a
// second '+' and a negative part.
TEST(UpdateVersionOrder, RefusesVersionsThatAreNotSemanticVersions) {
  for (const char* text : {"", "2.6", "2.6.5.1", "v2.6.5", "02.6.5", "2.6.5-", "2.6.5+", "2.6.5-01",
                           "2.6.5-a..b", "2.6.5-a_b", "2.6.5+a+b", " 2.6.5", "2.6.5 ", "2.-6.5", "x.y.z"}) {
    EXPECT_FALSE(parse_release_version(text)) << "'" << text << "'";
  }
  // text() gives back the exact input, build metadata included, even though that metadata plays no
  // part in ordering.
  EXPECT_EQ(v("2.7.0-rc.1+exp.sha.5114f85").text(), "2.7.0-rc.1+exp.sha.5114f85");
}

// Runs `body` with the local time zone set to `tz`, then restores the old one.
template <class Body>
void in_time_zone(const char* tz, Body body) {
  // setenv may invalidate the pointer that getenv returned, so its text is copied into `saved`
  // before TZ changes. `old` itself is kept only to tell "unset" apart from "set".
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", tz, 1);
  ::tzset();
  // A failing ASSERT inside `body` returns only from the lambda, so the restore below still runs.
  body();
  // A TZ that was unset is unset again rather than set to an empty string, which tzset may treat
  // differently.
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

// Output is "YYYY-MM-DD HH:MM" in the zone. In the fourth case, 23:59:59.999 at -00:30 is
// 00:29:59.999 UTC on 1 March 2024, a leap year, and it shows 00:29, so fractions never round up a
// minute. New York is 4 hours behind in July and 5 in January. Lower-case 't' and 'z' are
// accepted. A leap second (:60) stays in its own minute and is not rolled into the next day.
TEST(UpdateReleaseDate, ShowsTheReleaseTimeInTheLocalTimeZone) {
  struct Case {
    const char* tz;
    const char* pub_date;
    const char* shown;
  };
  const Case cases[] = {
      {"Asia/Shanghai", "2025-01-31T22:30:00Z", "2025-02-01 06:30"},  // 8 hours ahead: the next day
      {"UTC", "2025-01-31T22:30:00Z", "2025-01-31 22:30"},
      {"UTC", "2025-02-01T06:30:00+08:00", "2025-01-31 22:30"},
      {"UTC", "2024-02-29T23:59:59.999-00:30", "2024-03-01 00:29"},
      {"America/New_York", "2025-07-01T12:00:00Z", "2025-07-01 08:00"},  // summer time that day
      {"America/New_York", "2025-01-01T12:00:00z", "2025-01-01 07:00"},
      {"UTC", "1999-12-31t23:59:60Z", "1999-12-31 23:59"},
  };
  for (const Case& c : cases) {
    in_time_zone(c.tz, [&] {
      const auto seconds = parse_rfc3339(c.pub_date);
      ASSERT_TRUE(seconds) << c.pub_date;
      EXPECT_EQ(local_date_text(*seconds), c.shown) << c.tz << " " << c.pub_date;
    });
  }
}

// A date alone, a space in place of 'T' and a missing offset are refused. So are 30 February,
// month 13, hour 24, a one-digit offset hour, a dot with no digits and trailing text. The parser
// checks each day against its month's length.
TEST(UpdateReleaseDate, RefusesTextThatIsNotAnRfc3339Time) {
  for (const char* text : {"", "2025-01-31", "2025-01-31 22:30:00Z", "2025-01-31T22:30:00", "2025-02-30T00:00:00Z",
                           "2025-13-01T00:00:00Z", "2025-01-31T24:00:00Z", "2025-01-31T22:30:00+8:00",
                           "2025-01-31T22:30:00.Z", "2025-01-31T22:30:00Zjunk", "yesterday"}) {
    EXPECT_FALSE(parse_rfc3339(text)) << text;
  }
}

// A target yields the key "os-arch", plus "os-arch-kind" when it has an installer kind. Only
// kWindowsNsis has a kind.
const UpdateTarget kLinux{"linux", "x86_64", std::nullopt};
const UpdateTarget kWindowsNsis{"windows", "x86_64", "nsis"};
const UpdateTarget kWindows{"windows", "x86_64", std::nullopt};

// The signature is "sig-" followed by the URL, so a result can be checked to take its url and
// signature from the same entry (see the check on signature below).
Json download(const char* url) { return {{"url", url}, {"signature", std::string("sig-") + url}}; }

// Two shapes are accepted: a "platforms" object keyed by platform, or flat "url"/"signature" at
// the top level. With a kind, "os-arch-kind" is tried before "os-arch", and an entry without a
// signature is skipped in favour of the next key. The failure text differs between a single key
// and a list of fallback keys. The string "2.7" is quoted bare, while the date appears in JSON
// form with its quotes.
TEST(UpdateReleaseDescription, PicksThePlatformsDownloadInBothShapes) {
  struct Case {
    const char* name;
    Json description;
    UpdateTarget target;
    // An empty url marks a case that must fail.
    std::string url;  // empty: a failure, `failure` holds its text
    std::string failure;
  };
  const Json platforms = {{"windows-x86_64", download("win")},
                          {"windows-x86_64-nsis", download("nsis")},
                          {"linux-x86_64", download("linux")}};
  const Case cases[] = {
      {"this platform", {{"version", "2.7.0"}, {"platforms", platforms}}, kLinux, "linux", ""},
      {"installer kind first", {{"version", "2.7.0"}, {"platforms", platforms}}, kWindowsNsis, "nsis", ""},
      {"plain key without a kind", {{"version", "2.7.0"}, {"platforms", platforms}}, kWindows, "win", ""},
      {"falls back to the plain key",
       {{"version", "2.7.0"}, {"platforms", {{"windows-x86_64", download("win")}}}}, kWindowsNsis, "win", ""},
      {"skips a key without a signature",
       {{"version", "2.7.0"},
        {"platforms", {{"windows-x86_64-nsis", {{"url", "x"}}}, {"windows-x86_64", download("win")}}}},
       kWindowsNsis, "win", ""},
      {"flat shape", {{"version", "2.7.0"}, {"url", "flat"}, {"signature", "sig-flat"}}, kLinux, "flat", ""},
      {"platform missing", {{"version", "2.7.0"}, {"platforms", {{"windows-x86_64", download("w")}}}}, kLinux, "",
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {"no fallback found", {{"version", "2.7.0"}, {"platforms", {{"linux-x86_64", download("l")}}}}, kWindowsNsis,
       "", "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
           "response `platforms` object"},
      {"platform without url", {{"version", "2.7.0"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
       kLinux, "", "the `url` field was not set on the updater response"},
      {"flat without url", {{"version", "2.7.0"}, {"signature", "s"}}, kLinux, "",
       "the `url` field was not set on the updater response"},
      {"flat without signature", {{"version", "2.7.0"}, {"url", "u"}}, kLinux, "",
       "the `signature` field was not set on the updater response"},
      {"no version", {{"url", "u"}, {"signature", "s"}}, kLinux, "", "missing field `version`"},
      {"bad version", {{"version", "2.7"}, {"url", "u"}, {"signature", "s"}}, kLinux, "",
       "invalid value for `version`: 2.7"},
      {"bad date", {{"version", "2.7.0"}, {"pub_date", "soon"}, {"url", "u"}, {"signature", "s"}}, kLinux, "",
       "invalid value for `pub_date`: \"soon\""},
      {"not an object", Json::array({1}), kLinux, "", "invalid type: the release description is not a JSON object"},
  };
  for (const Case& c : cases) {
    // The description is dumped to text because read_release_description takes text, not a parsed
    // Json.
    const auto release = read_release_description(c.description.dump(), c.target);
    if (c.url.empty()) {
      ASSERT_FALSE(release.ok()) << c.name;
      EXPECT_EQ(release.error(), c.failure) << c.name;
    } else {
      ASSERT_TRUE(release.ok()) << c.name << ": " << release.error();
      EXPECT_EQ(release.value().url, c.url) << c.name;
      EXPECT_EQ(release.value().signature, "sig-" + c.url) << c.name;
    }
  }
}

// Notes keep their newline and non-ASCII text. pub_date is in Unix seconds: 2025-01-01 00:00Z is
// 1735689600, and adding 30 days (2592000) and 22.5 hours (81000) gives 1738362600. Missing notes
// become an empty string and a missing date an empty optional.
TEST(UpdateReleaseDescription, ReadsNotesAndDateAndLeavesThemEmptyWhenAbsent) {
  const auto full = read_release_description(
      R"({"version":"2.7.0","notes":"第一行\n第二行","pub_date":"2025-01-31T22:30:00Z","url":"u","signature":"s"})",
      kLinux);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full.value().notes, "第一行\n第二行");
  EXPECT_EQ(full.value().pub_date, 1738362600);
  const auto bare = read_release_description(R"({"version":"2.7.0","url":"u","signature":"s"})", kLinux);
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare.value().notes, "");
  EXPECT_FALSE(bare.value().pub_date);
  EXPECT_FALSE(read_release_description("<html>", kLinux).ok());
  // This expectation holds only where the host is Linux x86_64 with no installer kind.
  EXPECT_EQ(platform_keys(this_update_target()), std::vector<std::string>{"linux-x86_64"});
}

// The placeholders {{target}}, {{arch}}, {{current_version}} and {{bundle_type}} are filled in.
// The '+' of the current version is percent-encoded as %2B, and a missing kind becomes "unknown".
// Placeholders written with percent-encoded braces, in either hex case, are replaced too. A URL
// with no placeholder is returned unchanged.
TEST(UpdateEndpoint, FillsPlaceholdersPlainAndPercentEncoded) {
  const auto current = *parse_release_version("2.6.5-rc.1+b");
  EXPECT_EQ(fill_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", current, kLinux),
            "https://h/linux/x86_64/2.6.5-rc.1%2Bb?k=unknown");
  EXPECT_EQ(fill_endpoint("https://h/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/{{bundle_type}}", current, kWindowsNsis),
            "https://h/windows-x86_64/nsis");
  EXPECT_EQ(fill_endpoint("https://h/update/latest.json", current, kLinux), "https://h/update/latest.json");
}

}  // namespace
}  // namespace norvane
