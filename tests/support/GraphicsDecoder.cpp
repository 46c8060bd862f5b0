/*
 * Turns a captured frame back into pixels and refuses malformed input, leaving the reason in
 * `error`. Both frame decoders reset their result, take the leading cursor move through startMove,
 * then walk the string with an index `at` that the helpers move past what they read. The sixel
 * path paints into the raster as it parses; the kitty path joins its chunks, runs them through
 * decodeBase64 and hands the bytes to libpng or zlib, where the build has them. After a failure
 * the result may be partly filled, so only a true return makes it meaningful.
 */
#include "tests/support/GraphicsDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#ifdef ASTEROIDES_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef ASTEROIDES_HAVE_PNG
#include <png.h>
#endif

namespace {

bool startsWith(const std::string& s, std::size_t at, const char* prefix) {
  // compare cuts the length to what is left of the string, so a remainder shorter than the prefix
  // is simply unequal. `at` may equal the size but not exceed it, or compare throws.
  return s.compare(at, std::strlen(prefix), prefix) == 0;
}

// A decimal number at `at` (none: 0), leaving `at` after it.
uint32_t number(const std::string& s, std::size_t& at) {
  // No digits and a written "0" both return 0; a caller that must tell them apart compares `at`
  // before and after, as startMove does. Values past 32 bits wrap.
  uint32_t n = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
    n = n * 10 + static_cast<uint32_t>(s[at++] - '0');
  }
  return n;
}

bool fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// The cursor move a frame starts with: a cursor-home, or CSI line ; column H
// with both numbers. Leaves `at` after it and the cell (from 0) in `raster`;
// false when the frame starts otherwise.
bool startMove(const std::string& frame, std::size_t& at, Raster& raster) {
  if (!startsWith(frame, 0, "\033[")) {
    return false;
  }
  at = 2;
  if (startsWith(frame, at, "H")) {
    ++at;
    return true;
  }
  std::size_t from = at;
  uint32_t line = number(frame, at);
  if (at == from || !startsWith(frame, at, ";")) {
    return false;
  }
  from = ++at;
  uint32_t column = number(frame, at);
  if (at == from || !startsWith(frame, at, "H") || line == 0 || column == 0) {
    return false;
  }
  ++at;
  raster.line = line - 1;
  raster.column = column - 1;
  return true;
}

}  // namespace

bool decodeSixel(const std::string& frame, Raster& out, std::string& error) {
  out = Raster{};
  std::size_t at = 0;
  if (!startMove(frame, at, out) || !startsWith(frame, at, "\033P")) {
    return fail(error, "no cursor move and DCS at the start");
  }
  at += 2;
  while (at < frame.size() && frame[at] != 'q') {
    if (!std::isdigit(static_cast<unsigned char>(frame[at])) && frame[at] != ';') {
      return fail(error, "bad DCS parameters");
    }
    ++at;
  }
  // Steps over the 'q'. When there was none, `at` lands one past the size, find gives npos and the
  // next check refuses the frame.
  ++at;
  const std::size_t end = frame.find("\033\\", at);
  if (end == std::string::npos || end + 2 != frame.size()) {
    return fail(error, "the sequence does not end with ST at the frame's end");
  }
  std::map<uint32_t, uint32_t> registers;
  uint32_t colour = 0, x = 0, band = 0;
  bool sized = false;
  // The ESC of ST stands at `end`, so a look-ahead at frame[at] in a command cut short finds a
  // byte that is neither a digit nor ';' and stops there.
  while (at < end) {
    char c = frame[at++];
    if (c == '"') {
      uint32_t pan = number(frame, at);
      // A field is read only after its ';' and a missing one counts as 0, so pan and pad must be
      // written out as 1. The attributes 1;1;20;12 reserve 240 unpainted pixels.
      uint32_t pad = (frame[at] == ';' ? number(frame, ++at) : 0);
      uint32_t w = (frame[at] == ';' ? number(frame, ++at) : 0);
      uint32_t h = (frame[at] == ';' ? number(frame, ++at) : 0);
      if (sized || pan != 1 || pad != 1) {
        return fail(error, "raster attributes repeated or not square");
      }
      out.width = w;
      out.height = h;
      out.pixels.assign(static_cast<std::size_t>(w) * h, Raster::kUnpainted);
      sized = true;
    } else if (c == '#') {
      colour = number(frame, at);
      // A register number alone selects the colour; with ';' after it the command also defines the
      // register and leaves it selected.
      if (frame[at] == ';') {
        uint32_t space = number(frame, ++at);
        uint32_t rgb[3] = {};
        for (uint32_t& v : rgb) {
          if (frame[at] != ';') {
            return fail(error, "short colour definition");
          }
          v = number(frame, ++at);
          if (v > 100) {
            return fail(error, "colour component above 100");
          }
          // Per cent to 0..255, rounded to nearest: 50 becomes (12750 + 50) / 100 = 128, and 100
          // becomes 255.
          v = (v * 255 + 50) / 100;
        }
        if (space != 2) {
          return fail(error, "colour not in RGB");
        }
        registers[colour] = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
      }
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0;
      band += 6;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      uint32_t count = 1;
      if (c == '!') {
        count = number(frame, at);
        c = frame[at++];
        if (count == 0 || c < '?' || c > '~') {
          return fail(error, "bad repeat");
        }
      }
      if (!sized) {
        return fail(error, "sixels before the raster attributes");
      }
      auto found = registers.find(colour);
      if (found == registers.end()) {
        return fail(error, "colour register " + std::to_string(colour) + " never defined");
      }
      // The six bits are one column of pixels, the lowest bit on top: '?' is 0 and paints nothing,
      // 'A' is 2 and paints only row band + 1, '~' is 63 and paints all six.
      unsigned bits = static_cast<unsigned>(c - '?');
      for (uint32_t i = 0; i < 6; ++i) {
        // Unset bits skip the bounds check, so the last band may reach below a height that is not
        // a multiple of 6 as long as nothing is painted there.
        if ((bits >> i & 1u) == 0) {
          continue;
        }
        uint32_t y = band + i;
        if (y >= out.height || x + count > out.width) {
          return fail(
              error, "sixel outside the raster at " + std::to_string(x) + ", " + std::to_string(y));
        }
        for (uint32_t k = 0; k < count; ++k) {
          out.pixels[static_cast<std::size_t>(y) * out.width + x + k] = found->second;
        }
      }
      x += count;
    } else {
      return fail(error, std::string("unexpected byte ") + std::to_string(c) + " in the sixels");
    }
  }
  if (!sized) {
    return fail(error, "no raster attributes");
  }
  return true;
}

bool decodeBase64(const std::string& text, std::vector<unsigned char>& out, std::string& error) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') {
      return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
      return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
      return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  out.clear();
  // The multiple of 4 also keeps text[i + 3] inside the string. Empty text passes and decodes to
  // no bytes.
  if (text.size() % 4 != 0) {
    return fail(error, "base64 of " + std::to_string(text.size()) + " characters, not 4n");
  }
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // '=' pads only the last group, in its last one or two places.
    const int pad = !last ? 0 : text[i + 2] == '=' ? 2 : text[i + 3] == '=' ? 1 : 0;
    uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // With '=' in the third place `pad` is 2 and the fourth must be '=' as well: "QQ=A" is
      // reported at 3.
      if (k >= 4u - static_cast<std::size_t>(pad)) {
        if (c != '=') {
          return fail(error, "base64 padding broken at " + std::to_string(i + k));
        }
        group <<= 6;
        continue;
      }
      const int v = value(c);
      if (v < 0) {
        return fail(error, "base64 character " + std::to_string(static_cast<unsigned char>(c)) +
                               " at " + std::to_string(i + k));
      }
      group = group << 6 | static_cast<uint32_t>(v);
    }
    // A padded group's leftover bits are zero in the one encoding of its bytes.
    if ((pad == 1 && (group & 0xFF) != 0) || (pad == 2 && (group & 0xFFFF) != 0)) {
      return fail(error, "base64 bits left over in the last group");
    }
    // The first byte sits in bits 16 to 23 whatever the padding, since padded places were shifted
    // in as zeros: "TWE=" gives 0x4D6100 and so the bytes 4D 61, while "TWF=" leaves 0x40 in the
    // low byte and was refused above.
    out.push_back(static_cast<unsigned char>(group >> 16));
    if (pad < 2) {
      out.push_back(static_cast<unsigned char>(group >> 8));
    }
    if (pad < 1) {
      out.push_back(static_cast<unsigned char>(group));
    }
  }
  return true;
}

namespace {

// The PNG's signature, then chunks (length, type, data, CRC) up to IEND,
// which must end the data: libpng reads no further, so it would not notice
// bytes left over.
[[maybe_unused]] bool pngFillsItsData(const std::vector<unsigned char>& bytes, std::string& error) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
    return fail(error, "no PNG signature");
  }
  std::size_t at = 8;
  // 12 is the smallest chunk: 4 bytes each of length, type and CRC. A chunk's length is checked
  // before `at` moves past it, so `at` stays within the size and the unsigned subtraction cannot
  // wrap. The CRC is stepped over without being checked.
  while (bytes.size() - at >= 12) {
    const std::size_t length = static_cast<std::size_t>(bytes[at]) << 24 | bytes[at + 1] << 16 |
                               bytes[at + 2] << 8 | bytes[at + 3];
    const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (length > bytes.size() - at - 12) {
      return fail(error, "the PNG chunk " + type + " runs past the data");
    }
    at += 12 + length;
    if (type == "IEND") {
      if (at != bytes.size()) {
        return fail(error, std::to_string(bytes.size() - at) + " bytes after the PNG's IEND");
      }
      return true;
    }
  }
  return fail(error, "the PNG has no IEND");
}

std::map<std::string, std::string> parseKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) {
      comma = text.size();
    }
    std::string pair = text.substr(at, comma - at);
    std::size_t equals = pair.find('=');
    // An item without '=' maps to "", and a repeated key keeps its last value.
    keys[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    at = comma + 1;
  }
  return keys;
}

}  // namespace

bool decodeKitty(const std::string& frame, KittyImage& out, std::string& error) {
  out = KittyImage{};
  std::size_t at = 0;
  if (!startMove(frame, at, out.raster)) {
    return fail(error, "no cursor move at the start");
  }
  std::string payload;
  bool more = true;
  while (more) {
    if (!startsWith(frame, at, "\033_G")) {
      return fail(error, "a chunk does not start with APC G");
    }
    std::size_t end = frame.find("\033\\", at);
    if (end == std::string::npos) {
      return fail(error, "a chunk has no ST");
    }
    std::string body = frame.substr(at + 3, end - at - 3);
    at = end + 2;
    std::size_t semicolon = body.find(';');
    auto keys = parseKeys(body.substr(0, semicolon));
    std::string data = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
    // A missing m reads as "", which makes this the last chunk. operator[] also inserts it, so
    // out.keys can hold an empty "m" that the frame did not send.
    more = keys["m"] == "1";
    if (keys["q"] != "2") {
      return fail(error, "a chunk without q=2");
    }
    if (out.chunkSizes.empty()) {
      out.keys = keys;
    } else {
      for (const auto& [key, value] : keys) {
        if (key != "m" && key != "q") {
          return fail(error, "a later chunk carries the key " + key);
        }
      }
    }
    // A payload of 5000 characters may go as 4096 and 904, but a chunk with more to follow must
    // hold whole groups of 4.
    if (data.size() > 4096 || (more && data.size() % 4 != 0)) {
      return fail(error, "a chunk of " + std::to_string(data.size()) + " bytes");
    }
    out.chunkSizes.push_back(data.size());
    payload += data;
  }
  if (at != frame.size()) {
    return fail(error, "bytes after the last chunk");
  }
  std::vector<unsigned char> bytes;
  // Decoded as one text, so padding may stand only at the end of the joined payload.
  if (!decodeBase64(payload, bytes, error)) {
    return false;
  }
  out.dataSize = bytes.size();
  [[maybe_unused]] Raster& r = out.raster;
  const std::string format = out.keys["f"];
  if (format == "100") {
#ifdef ASTEROIDES_HAVE_PNG
    if (!pngFillsItsData(bytes, error)) {
      return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
      return fail(error, std::string("not a PNG: ") + image.message);
    }
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
      return fail(error, std::string("bad PNG: ") + image.message);
    }
    r.width = image.width;
    r.height = image.height;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      r.pixels.push_back(static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
    return true;
#else
    return fail(error, "built without libpng");
#endif
  }
  if (format == "24") {
#ifdef ASTEROIDES_HAVE_ZLIB
    if (out.keys["o"] != "z") {
      return fail(error, "RGB data not compressed");
    }
    // The raster is sized only once its pixels are all there.
    const auto width = static_cast<uint32_t>(std::stoul(out.keys["s"]));
    const auto height = static_cast<uint32_t>(std::stoul(out.keys["v"]));
    // One byte more than the pixels need, so that a stream holding too much shows: for 2 x 2 the
    // buffer is 13 bytes and `size` must come back as 12.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3 + 1);
    uLongf size = static_cast<uLongf>(rgb.size());
    uLong taken = static_cast<uLong>(bytes.size());
    // uncompress2 sets `taken` to the input bytes it used, which is what lets the next check
    // notice data after the stream.
    if (uncompress2(rgb.data(), &size, bytes.data(), &taken) != Z_OK || size != rgb.size() - 1) {
      return fail(error, "the zlib data is not s x v RGB pixels");
    }
    if (taken != bytes.size()) {
      return fail(error, std::to_string(bytes.size() - taken) + " bytes after the zlib stream");
    }
    r.width = width;
    r.height = height;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
      r.pixels.push_back(static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
    return true;
#else
    return fail(error, "built without zlib");
#endif
  }
  return fail(error, "unknown format f=" + format);
}
