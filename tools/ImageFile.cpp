/*
 * Turns one-bit pixel rows into PNG or PBM files. Both PNG routes start from scaledRows, which
 * enlarges the picture into packed rows. From there either libpng compresses them, or
 * encodePngStored assembles the file by hand out of filter bytes, stored blocks and checksummed
 * chunks. The build setting decides which route encodePng takes, and writePng saves the result,
 * reading an empty vector as failure. PBM output goes straight from the source pixels to text,
 * without scaling.
 */
#include "tools/ImageFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

#ifdef ASTEROIDES_HAVE_PNG
#include <png.h>
#endif

namespace {

// Byte x / 8 of the row holds the pixel, counted down from bit 7: x = 10 reads bit 5 of byte 1.
// Nothing is range-checked, so callers must keep x and y inside the picture.
bool lit(const uint8_t* pixels, int rowBytes, int x, int y) {
  return (pixels[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

// The complements on entry and exit cancel between calls, so passing an earlier result as crc
// continues it over more data.
uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0) {
  // Built once, on the first call. Each entry is the effect of eight single-bit steps on one byte
  // value, which lets the main loop take a whole byte at a time.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

// Most significant byte first, the order PNG fields and the zlib checksum need: 128 becomes 00 00
// 00 80.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// The length counts the data alone, but the checksum covers type and data, so the two are joined
// before it is taken. The type must have at least four characters.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32(png, crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) blocks: no compression library needed.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  std::size_t pos = 0;
  // The test comes last so that empty input still gets one final block of length 0, which the
  // stream needs in order to end.
  do {
    // A stored block's length field has 16 bits, hence the limit: 70000 bytes become blocks of
    // 65535 and 4465, flagged 0 and 1.
    std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    out.push_back(pos + n == raw.size() ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    // The length is followed by its complement, both low byte first: 4465 is 0x1171, written 71 11
    // 8E EE.
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<long>(pos),
               raw.begin() + static_cast<long>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the unpacked bytes, not the block headers. Reducing at every step keeps both
  // sums below 65521, so they fit the two 16-bit halves.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(out, b << 16 | a);
  return out;
}

// The scaled picture's rows, each (width * scale + 7) / 8 bytes, bit 7 leftmost.
std::vector<uint8_t> scaledRows(const uint8_t* pixels,
                                int width,
                                int height,
                                int rowBytes,
                                int scale) {
  const int w = width * scale;
  const int h = height * scale;
  const std::size_t lineBytes = static_cast<std::size_t>(w + 7) / 8;
  std::vector<uint8_t> rows(lineBytes * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* line = &rows[lineBytes * static_cast<std::size_t>(y)];
    for (int x = 0; x < w; ++x) {
      // Integer division maps a whole square of output pixels to one source pixel: at scale 3,
      // output columns 3 to 5 read source column 1.
      if (lit(pixels, rowBytes, x / scale, y / scale)) {
        // The rows start as zeros, so only lit pixels are written and the padding bits after the
        // last pixel stay 0.
        line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return rows;
}

#ifdef ASTEROIDES_HAVE_PNG
void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// The bytes are already in the vector. A null flush function would make libpng use its stdio one,
// which takes the io pointer for a FILE.
void noFlush(png_structp) {}

// Empty when libpng fails.
std::vector<uint8_t> encodeWithLibpng(const std::vector<uint8_t>& rows, int w, int h) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    return out;
  }
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back here, so this branch also cleans up after failures
  // halfway through and drops the bytes gathered so far.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // One-bit rows pack eight pixels a byte: the filters, made for bytes that
  // are one sample each, only cost here. These files are written once and
  // kept, so the strongest compression is worth its time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  const std::size_t lineBytes = static_cast<std::size_t>(w + 7) / 8;
  for (int y = 0; y < h; ++y) {
    png_write_row(png, rows.data() + lineBytes * static_cast<std::size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
#endif

}  // namespace

std::vector<uint8_t> encodePngStored(const uint8_t* pixels,
                                     int width,
                                     int height,
                                     int rowBytes,
                                     int scale) {
  const int w = width * scale;
  const int h = height * scale;
  const std::vector<uint8_t> rows = scaledRows(pixels, width, height, rowBytes, scale);
  // Each row after a filter byte of 0 (none).
  const std::size_t lineBytes = static_cast<std::size_t>(w + 7) / 8;
  std::vector<uint8_t> raw;
  // One extra byte a row for the filter: 128 x 96 at scale 1 takes 96 * 17 = 1632 bytes.
  raw.reserve(static_cast<std::size_t>(h) * (lineBytes + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    auto line = rows.begin() + static_cast<long>(lineBytes * static_cast<std::size_t>(y));
    raw.insert(raw.end(), line, line + static_cast<long>(lineBytes));
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(w));
  put32(header, static_cast<uint32_t>(h));
  header.insert(header.end(),
                {1, 0, 0, 0, 0});  // 1 bit, greyscale, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> encodePng(const uint8_t* pixels,
                               int width,
                               int height,
                               int rowBytes,
                               int scale) {
#ifdef ASTEROIDES_HAVE_PNG
  return encodeWithLibpng(scaledRows(pixels, width, height, rowBytes, scale), width * scale,
                          height * scale);
#else
  return encodePngStored(pixels, width, height, rowBytes, scale);
#endif
}

bool writePng(const std::string& path,
              const uint8_t* pixels,
              int width,
              int height,
              int rowBytes,
              int scale) {
  const std::vector<uint8_t> png = encodePng(pixels, width, height, rowBytes, scale);
  // Tested before the file is opened, so a failed encoding does not truncate an existing file.
  if (png.empty()) {
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A stream that could not be opened ignores the write and gives false here.
  return static_cast<bool>(out);
}

bool writePbm(const std::string& path, const uint8_t* pixels, int width, int height, int rowBytes) {
  std::ofstream out(path);
  out << "P1\n" << width << " " << height << "\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // In PBM 1 is black; here a set bit is white.
      out << (lit(pixels, rowBytes, x, y) ? '0' : '1') << (x + 1 < width ? " " : "\n");
    }
  }
  return static_cast<bool>(out);
}
