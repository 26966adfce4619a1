/*
 * Converts names between UTF-16 and UTF-8 one code point at a time, appending to a result that is
 * emptied first. Towards UTF-8 a surrogate pair is joined into one value, and a lone surrogate is
 * encoded as it stands; towards UTF-16 each sequence is checked, decoded and split into a pair
 * where its value needs one. The first malformed sequence or failed append ends the work, with the
 * part already converted left in the result.
 */
#include "run/windows/utf.h"

#include <cerrno>
#include <cstddef>

namespace stpconv::platform {
namespace {

// Expects a value of at most 0x10FFFF, the most a surrogate pair can give. 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
bool appendUtf8(ByteString& out, unsigned code) {
  char bytes[4];
  std::size_t length = 0;
  if (code < 0x80) {
    bytes[length++] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[length++] = static_cast<char>(0xC0 | (code >> 6));
    bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes[length++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes[length++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[length++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out.append(std::string_view(bytes, length));
}

// Decodes one sequence at `at`: its value and length, or a length of 0 when
// the bytes are no sequence. Surrogates decode as themselves, so that a name
// Windows gave with one comes back as it was. (Whether bytes are UTF-8 as the
// standard has it, with no surrogates, is text/utf8.h's to say.)
struct Decoded {
  unsigned code = 0;
  std::size_t length = 0;
};

Decoded decodeUtf8(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  unsigned code = 0;
  unsigned least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  // `at` is inside `bytes`, so the subtraction cannot wrap; a sequence cut off by the end is
  // refused before its missing bytes are read.
  if (bytes.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // The lead byte alone does not settle the range: E0 80 80 gives 0, below its least of 0x800, and
  // F4 90 80 80 gives 0x110000, past the last code point.
  if (code < least || code > 0x10FFFF) return {};
  return {code, length};
}

}  // namespace

bool utf8FromWide(std::wstring_view wide, ByteString& utf8) {
  if (!utf8.assign({})) return false;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    unsigned code = static_cast<unsigned>(wide[i]);
    if (isHighSurrogate(code) && i + 1 < wide.size() && isLowSurrogate(static_cast<unsigned>(wide[i + 1]))) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of `i` keeps the low
      // half from being encoded again.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned>(wide[i + 1]) - 0xDC00);
      ++i;
    }
    if (!appendUtf8(utf8, code)) return false;
  }
  return true;
}

bool wideFromUtf8(std::string_view utf8, WideString& wide) {
  if (!wide.assign({})) {
    errno = ENOMEM;
    return false;
  }
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = decodeUtf8(utf8, at);
    if (d.length == 0) {
      errno = EILSEQ;
      return false;
    }
    // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose top bits give D83D and low ten bits
    // DE00.
    const bool held = d.code >= 0x10000 ? wide.append(static_cast<wchar_t>(0xD800 + ((d.code - 0x10000) >> 10))) &&
                                              wide.append(static_cast<wchar_t>(0xDC00 + ((d.code - 0x10000) & 0x3FF)))
                                        : wide.append(static_cast<wchar_t>(d.code));
    if (!held) {
      errno = ENOMEM;
      return false;
    }
    at += d.length;
  }
  return true;
}

}  // namespace stpconv::platform
