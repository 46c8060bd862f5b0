#include "vt/GraphicsEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#ifdef ASTEROIDES_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef ASTEROIDES_HAVE_PNG
#include <png.h>
#endif

#include "vt/Decimal.h"

namespace {

// The framebuffer as encodeFrame reads it: most significant bit leftmost,
// rows `rowBytes` apart, black past its end.
struct Source {
  const uint8_t* pixels;
  std::size_t end;
  uint8_t rowBytes;

  unsigned at(uint32_t x, uint32_t y) const {
    std::size_t index = static_cast<std::size_t>(y) * rowBytes + x / 8;
    if (pixels == nullptr || index >= end) {
      return 0;
    }
    return (pixels[index] >> (7 - x % 8)) & 1u;
  }
};

std::size_t digits(uint64_t n) {
  std::size_t count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

char* put(char* p, const char* text) {
  std::size_t length = std::strlen(text);
  std::memcpy(p, text, length);
  return p + length;
}

// A run of one sixel character: repeated plainly while that is no longer
// than the "!<count><char>" form.
char* putRun(char* p, char sixel, uint64_t count) {
  if (count <= 3) {
    for (uint64_t i = 0; i < count; ++i) {
      *p++ = sixel;
    }
    return p;
  }
  *p++ = '!';
  p = putDecimal(p, count);
  *p++ = sixel;
  return p;
}

// The cursor to the place's cell: home for the top-left one.
char* putMove(char* p, const ImagePlace& place) {
  if (place.column == 0 && place.line == 0) {
    return put(p, "\033[H");
  }
  p = put(p, "\033[");
  p = putDecimal(p, place.line + 1u);
  *p++ = ';';
  p = putDecimal(p, place.column + 1u);
  *p++ = 'H';
  return p;
}

// The cursor to the image's cell; then the sixel sequence with every pixel
// painted (P2 = 0: none left transparent), square pixels, the image's size,
// and the two colours in RGB per cent.
constexpr char kLongestMove[] = "\033[65535;65535H";
constexpr char kSixelStart[] = "\033P0;0q\"1;1;";
constexpr char kSixelColours[] = "#0;2;0;0;0#1;2;100;100;100";
constexpr char kSixelEnd[] = "\033\\";

}  // namespace

std::size_t sixelCapacity(uint32_t width, uint32_t height, uint32_t scale) {
  uint64_t scaledWidth = static_cast<uint64_t>(width) * scale;
  uint64_t bands = (static_cast<uint64_t>(height) * scale + 5) / 6;
  // Each run covers at least one framebuffer column: at most `width` runs per
  // colour and band, each no longer than "!<count><char>". Per band: two
  // colour selections, a '$' and a '-'.
  uint64_t run = 2 + digits(scaledWidth);
  uint64_t band = 2 * (3 + width * run) + 1;
  uint64_t header =
      sizeof kLongestMove + sizeof kSixelStart + 2 * 20 + sizeof kSixelColours + sizeof kSixelEnd;
  return static_cast<std::size_t>(header + bands * band);
}

std::size_t encodeSixel(const uint8_t* pixels,
                        uint8_t rows,
                        uint8_t rowBytes,
                        uint32_t width,
                        uint32_t height,
                        uint32_t scale,
                        char* out,
                        const ImagePlace& place) {
  const Source source{pixels, static_cast<std::size_t>(rows) * rowBytes, rowBytes};
  if (scale == 0) {
    scale = 1;
  }
  const uint64_t scaledWidth = static_cast<uint64_t>(width) * scale;
  const uint64_t scaledHeight = static_cast<uint64_t>(height) * scale;
  char* p = putMove(out, place);
  p = put(p, kSixelStart);
  p = putDecimal(p, scaledWidth);
  *p++ = ';';
  p = putDecimal(p, scaledHeight);
  p = put(p, kSixelColours);

  int colour = -1;  // the selected colour register; none yet
  for (uint64_t y0 = 0; y0 < scaledHeight; y0 += 6) {
    if (y0 != 0) {
      *p++ = '-';
    }
    const unsigned valid = scaledHeight - y0 >= 6 ? 0x3Fu : (1u << (scaledHeight - y0)) - 1;
    // The framebuffer row behind each of the band's six image rows.
    uint32_t sourceRow[6] = {};
    for (unsigned i = 0; i < 6; ++i) {
      sourceRow[i] = static_cast<uint32_t>((y0 + i) / scale);
    }
    // The band's white pixels in framebuffer column x, as bits (top row lowest).
    auto whiteBits = [&](uint32_t x) {
      unsigned bits = 0;
      for (unsigned i = 0; i < 6; ++i) {
        bits |= source.at(x, sourceRow[i]) << i;
      }
      return bits & valid;
    };
    // Starting with the colour still selected from the band above saves its
    // selection; a colour with nothing in the band is left out.
    const int first = colour == 1 ? 1 : 0;
    bool painted = false;
    for (int pass = 0; pass < 2; ++pass) {
      const int c = pass == 0 ? first : 1 - first;
      char* const undo = p;
      if (painted) {
        *p++ = '$';
      }
      if (c != colour) {
        *p++ = '#';
        *p++ = static_cast<char>('0' + c);
      }
      unsigned runBits = 0;
      uint64_t runLength = 0;  // in framebuffer columns
      bool any = false;
      for (uint32_t x = 0; x < width; ++x) {
        unsigned white = whiteBits(x);
        unsigned bits = c == 1 ? white : ~white & valid;
        if (runLength != 0 && bits != runBits) {
          p = putRun(p, static_cast<char>('?' + runBits), runLength * scale);
          any = any || runBits != 0;
          runLength = 0;
        }
        runBits = bits;
        ++runLength;
      }
      // A blank run at the end of the line need not be sent.
      if (runLength != 0 && runBits != 0) {
        p = putRun(p, static_cast<char>('?' + runBits), runLength * scale);
        any = true;
      }
      if (!any) {
        p = undo;
        continue;
      }
      colour = c;
      painted = true;
    }
  }
  p = put(p, kSixelEnd);
  return static_cast<std::size_t>(p - out);
}

uint32_t sixelScale(uint32_t width,
                    uint32_t height,
                    uint16_t windowLines,
                    uint16_t windowPixelsW,
                    uint16_t windowPixelsH) {
  if (width == 0 || height == 0 || windowLines == 0 || windowPixelsW == 0 || windowPixelsH == 0) {
    return 1;
  }
  constexpr uint32_t kLimit = 1000;
  const uint32_t cellHeight = windowPixelsH / windowLines;
  const uint32_t usableHeight = cellHeight * (windowLines - 1u);
  const uint32_t scale = std::min({static_cast<uint32_t>(windowPixelsW) / width,
                                   usableHeight / height, kLimit / width, kLimit / height});
  return std::max(scale, 1u);
}

void kittyArea(uint16_t windowColumns,
               uint16_t windowLines,
               uint16_t windowPixelsW,
               uint16_t windowPixelsH,
               uint16_t& columns,
               uint16_t& lines) {
  // A cell's width over its height, as num / den.
  uint64_t num = 1, den = 2;
  if (windowColumns != 0 && windowLines != 0 && windowPixelsW != 0 && windowPixelsH != 0) {
    num = static_cast<uint64_t>(windowPixelsW) * windowLines;
    den = static_cast<uint64_t>(windowPixelsH) * windowColumns;
  }
  // The widest 4:3 picture whose height fits, then as many lines as that
  // width needs (rounded to the nearest line).
  uint64_t c = std::min<uint64_t>(windowColumns, 4 * windowLines * den / (3 * num));
  uint64_t r = std::min<uint64_t>(windowLines, (6 * c * num + 4 * den) / (8 * den));
  columns = static_cast<uint16_t>(std::max<uint64_t>(c, 1));
  lines = static_cast<uint16_t>(std::max<uint64_t>(r, 1));
}

const char kittyDelete[] = "\033_Ga=d,d=I,i=1,q=2\033\\";
const char kittyQuery[] = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\";

namespace {

[[maybe_unused]] void appendBase64(const unsigned char* data, std::size_t size, std::string& out) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < size; i += 3) {
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) {
      group |= static_cast<uint32_t>(data[i + 1]) << 8;
    }
    if (i + 2 < size) {
      group |= data[i + 2];
    }
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += i + 1 < size ? kAlphabet[group >> 6 & 63] : '=';
    out += i + 2 < size ? kAlphabet[group & 63] : '=';
  }
}

// The image as base64 in chunks of at most 4096 bytes: the first carries
// every key, the rest only whether more follow.
[[maybe_unused]] void appendKittyImage(const std::string& keys,
                                       const std::vector<unsigned char>& data,
                                       std::string& out) {
  std::string encoded;
  encoded.reserve((data.size() + 2) / 3 * 4);
  appendBase64(data.data(), data.size(), encoded);
  constexpr std::size_t kChunk = 4096;
  std::size_t at = 0;
  do {
    std::size_t size = std::min(kChunk, encoded.size() - at);
    bool more = at + size < encoded.size();
    out += "\033_G";
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += more ? "m=1,q=2;" : "m=0,q=2;";
    out.append(encoded, at, size);
    out += "\033\\";
    at += size;
  } while (at < encoded.size());
}

[[maybe_unused]] std::string kittyKeys(const char* format, uint16_t columns, uint16_t lines) {
  return std::string("a=T,t=d,") + format + ",i=1,p=1,C=1,c=" + std::to_string(columns) +
         ",r=" + std::to_string(lines);
}

[[maybe_unused]] std::string kittyMove(const ImagePlace& place) {
  char move[sizeof kLongestMove];
  return std::string(move, static_cast<std::size_t>(putMove(move, place) - move));
}

#ifdef ASTEROIDES_HAVE_PNG
void pngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* dest = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  dest->insert(dest->end(), data, data + size);
}
void pngFlush(png_structp) {}

// A one-bit grey PNG of `packed` (rows of (width + 7) / 8 bytes, white 1, as
// the framebuffer). False when libpng fails.
bool writePng(const std::vector<unsigned char>& packed,
              uint32_t width,
              uint32_t height,
              std::vector<unsigned char>& dest) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &dest, pngWrite, pngFlush);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Filters only pay on bytes that are many pixels deep; one-bit rows do
  // best unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Level 9 saves a few bytes a frame at four times the time.
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  const std::size_t stride = (width + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    png_write_row(png, packed.data() + y * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

}  // namespace

bool kittyAvailable(KittyFormat format) {
  switch (format) {
    case KittyFormat::Png:
#ifdef ASTEROIDES_HAVE_PNG
      return true;
#else
      return false;
#endif
    case KittyFormat::Rgb:
#ifdef ASTEROIDES_HAVE_ZLIB
      return true;
#else
      return false;
#endif
  }
  return false;
}

bool kittyAvailable() {
  return kittyAvailable(KittyFormat::Png) || kittyAvailable(KittyFormat::Rgb);
}

void encodeKitty(KittyFormat format,
                 const uint8_t* pixels,
                 uint8_t rows,
                 uint8_t rowBytes,
                 uint32_t width,
                 uint32_t height,
                 [[maybe_unused]] uint16_t columns,
                 [[maybe_unused]] uint16_t lines,
                 std::string& out,
                 [[maybe_unused]] const ImagePlace& place) {
  out.clear();
  const Source source{pixels, static_cast<std::size_t>(rows) * rowBytes, rowBytes};
  [[maybe_unused]] auto fill = [&](std::vector<unsigned char>& data, bool rgb) {
    const std::size_t stride = rgb ? static_cast<std::size_t>(width) * 3 : (width + 7) / 8;
    data.assign(stride * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        if (source.at(x, y) == 0) {
          continue;
        }
        if (rgb) {
          std::memset(&data[y * stride + x * 3], 0xFF, 3);
        } else {
          data[y * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
      }
    }
  };
  switch (format) {
    case KittyFormat::Png: {
#ifdef ASTEROIDES_HAVE_PNG
      std::vector<unsigned char> packed, png;
      fill(packed, false);
      if (!writePng(packed, width, height, png)) {
        return;
      }
      out = kittyMove(place);
      appendKittyImage(kittyKeys("f=100", columns, lines), png, out);
#endif
      return;
    }
    case KittyFormat::Rgb: {
#ifdef ASTEROIDES_HAVE_ZLIB
      std::vector<unsigned char> rgb;
      fill(rgb, true);
      uLongf size = compressBound(static_cast<uLong>(rgb.size()));
      std::vector<unsigned char> compressed(size);
      if (compress2(compressed.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), 6) !=
          Z_OK) {
        return;
      }
      compressed.resize(size);
      std::string format24 = "f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height);
      out = kittyMove(place);
      appendKittyImage(kittyKeys(format24.c_str(), columns, lines), compressed, out);
#endif
      return;
    }
  }
}

void encodeKitty(const uint8_t* pixels,
                 uint8_t rows,
                 uint8_t rowBytes,
                 uint32_t width,
                 uint32_t height,
                 uint16_t columns,
                 uint16_t lines,
                 std::string& out,
                 const ImagePlace& place) {
  KittyFormat format = kittyAvailable(KittyFormat::Png) ? KittyFormat::Png : KittyFormat::Rgb;
  encodeKitty(format, pixels, rows, rowBytes, width, height, columns, lines, out, place);
}
