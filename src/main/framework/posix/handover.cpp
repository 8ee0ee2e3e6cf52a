/*
 * Turns a handover message into bytes and back. The layout is a magic prefix, the argument count,
 * each argument behind its length, and then the working directory behind its length, with every
 * number as four little-endian bytes. decode accepts only input that holds exactly this and
 * nothing more.
 */
#include "framework/posix/handover.hpp"

#include <cstdint>

namespace norvane::handover {
namespace {

constexpr std::string_view kMagic = "NVH1";

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool get_u32(const std::string& in, std::size_t& pos, std::uint32_t& v) {
  // The check subtracts rather than adds, so a large pos cannot overflow; pos never passes
  // in.size() here.
  if (in.size() - pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

bool get_text(const std::string& in, std::size_t& pos, std::string& text) {
  std::uint32_t n = 0;
  if (!get_u32(in, pos, n) || in.size() - pos < n) return false;
  text = in.substr(pos, n);
  pos += n;
  return true;
}

}  // namespace

std::string encode(const Message& message) {
  std::string out(kMagic);
  put_u32(out, static_cast<std::uint32_t>(message.args.size()));
  for (const auto& a : message.args) {
    put_u32(out, static_cast<std::uint32_t>(a.size()));
    out += a;
  }
  put_u32(out, static_cast<std::uint32_t>(message.cwd.size()));
  out += message.cwd;
  return out;
}

std::optional<Message> decode(const std::string& in) {
  // Oversized input is refused before any parsing. Input shorter than the magic also fails the
  // compare.
  if (in.size() > kMaxMessageBytes || in.compare(0, kMagic.size(), kMagic) != 0) return std::nullopt;
  std::size_t pos = kMagic.size();
  std::uint32_t count = 0;
  // Each argument takes at least four bytes, so a count above the byte count cannot fit; refusing
  // it early bounds the loop.
  if (!get_u32(in, pos, count) || count > in.size()) return std::nullopt;
  Message m;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string a;
    if (!get_text(in, pos, a)) return std::nullopt;
    m.args.push_back(std::move(a));
  }
  // Bytes left over after the working directory make the message invalid.
  if (!get_text(in, pos, m.cwd) || pos != in.size()) return std::nullopt;
  return m;
}

}  // namespace norvane::handover
