// Generated Unicode case data; see unicode_case_tables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane::unicode_tables {

// Code points first..last, every `stride`-th one, lower-case to code point + delta.
struct LowerRun {
  std::uint32_t first, last;
  std::uint8_t stride;
  std::int32_t delta;
};

struct CodeRange {
  std::uint32_t first, last;
};

extern const LowerRun kLowerRuns[];
extern const std::size_t kLowerRunCount;
extern const CodeRange kCaseIgnorable[];
extern const std::size_t kCaseIgnorableCount;
// Cased characters that are not also case-ignorable: the sigma rule never asks
// about those, since it steps over every case-ignorable character.
extern const CodeRange kCased[];
extern const std::size_t kCasedCount;

}  // namespace norvane::unicode_tables
