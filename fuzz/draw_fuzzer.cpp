// Feeds random sequences of drawing calls to the framebuffer: mostly the
// game's 128 x 96, sometimes another size, with ends and fresh begins in
// between. The input is read as a script: one byte picks the operation, the
// bytes after it are its arguments. Bitmap streams are copied into vectors
// exactly as long as their sizes describe, so reading past them is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvout/Overlay.h"
#include "tvout/TVout.h"

namespace {

// Reads the script; past its end every byte is 0.
class Script {
 public:
  Script(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  int8_t s8() { return static_cast<int8_t>(u8()); }
  int16_t s16() { return static_cast<int16_t>(u16()); }

  // A bitmap stream of `rows` rows of `width` pixels (0 counting as 8), with
  // `header` size bytes in front and `skip` bytes before that for the start
  // offset.
  std::vector<unsigned char> stream(uint16_t skip, uint8_t header, uint8_t width, uint8_t rows) {
    const std::size_t perRow = width == 0 ? 1 : (width + 7) / 8;
    std::vector<unsigned char> out(skip + header + perRow * rows);
    for (unsigned char& b : out) {
      b = u8();
    }
    if (header >= 1) {
      out[skip] = width;
    }
    if (header >= 2) {
      out[skip + 1] = rows;
    }
    return out;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void startFramebuffer(Script& s) {
  uint8_t shape = s.u8();
  if (shape < 224) {
    TV.begin(1, 128, 96);
  } else {
    TV.begin(1, s.u8(), s.u8());  // widths below 8 fail and leave things as they are
  }
}

// A bitmap call: the size arguments are either given or 0 (read from the
// stream), and the stream holds exactly the bytes those sizes describe.
struct BitmapArgs {
  uint16_t start;
  uint8_t width, lines;  // as passed
  std::vector<unsigned char> bytes;
};

BitmapArgs bitmapArgs(Script& s) {
  BitmapArgs a;
  const uint8_t mode = s.u8();
  const uint8_t width = s.u8(), lines = s.u8() % 64;  // keep runs short
  a.start = mode & 4 ? s.u8() % 16 : 0;
  a.width = mode & 1 ? 0 : width;
  a.lines = mode & 2 ? 0 : lines;
  const uint8_t header = (a.width == 0) + (a.lines == 0);
  // With only the height in the stream, it sits at offset 0 where the code
  // expects it; build the stream as if both were there and drop the width.
  if (a.width != 0 && a.lines == 0) {
    a.bytes = s.stream(a.start, 1, width, lines);
    a.bytes[a.start] = lines;
  } else {
    a.bytes = s.stream(a.start, header, width, lines);
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Script s(data, size);
  TV.end();
  startFramebuffer(s);
  for (int step = 0; step < 64 && !s.done(); ++step) {
    switch (s.u8() % 16) {
      case 0:
        TV.draw_line(s.u8(), s.u8(), s.u8(), s.u8(), s.s8());
        break;
      case 1:
        TV.draw_row(s.u8(), s.u16(), s.u16(), s.u8());
        break;
      case 2:
        TV.draw_column(s.u8(), s.u16(), s.u16(), s.u8());
        break;
      case 3:
        TV.draw_rect(s.u8(), s.u8(), s.u8(), s.u8(), s.s8(), s.s8());
        break;
      case 4:
        TV.draw_circle(s.u8(), s.u8(), s.u8(), s.s8(), s.s8());
        break;
      case 5: {
        uint8_t x = s.u8(), y = s.u8();
        BitmapArgs a = bitmapArgs(s);
        TV.bitmap(x, y, a.bytes.data(), a.start, a.width, a.lines);
        break;
      }
      case 6:
        TV.shift(s.u8(), s.u8() % 6);  // two codes past the four directions
        break;
      case 7: {
        int16_t x = s.s16(), y = s.s16();
        BitmapArgs a = bitmapArgs(s);
        overlaybitmap(x, y, a.bytes.data(), a.start, a.width, a.lines);
        break;
      }
      case 8: {
        uint8_t x = s.u8(), y = s.u8();
        BitmapArgs a = bitmapArgs(s);
        erasebitmap(x, y, a.bytes.data(), a.start, a.width, a.lines);
        break;
      }
      case 9: {
        uint8_t x = s.u8(), y = s.u8();
        const uint8_t width = s.u8(), lines = s.u8() % 64;
        std::vector<unsigned char> image = s.stream(0, 2, width, lines);
        std::vector<unsigned char> mask = s.stream(0, 2, width, lines);
        alphabitmap(x, y, image.data(), mask.data());
        break;
      }
      case 10:
        TV.set_pixel(s.u8(), s.u8(), s.s8());
        break;
      case 11:
        sp(s.u8(), s.u8(), s.s8());
        break;
      case 12:
        TV.fill(s.u8() % 4);
        break;
      case 13:
        if (s.u8() < 32) {
          TV.end();  // every operation after this must do nothing
        }
        break;
      case 14:
        if (s.u8() < 32) {
          startFramebuffer(s);
        }
        break;
      default:
        TV.get_pixel(s.u8(), s.u8());
        break;
    }
  }
  return 0;
}
