/*
 * Turns a script of keys into presented frames, fits their microsecond sleeps to a GIF's
 * hundredths of a second, and encodes the result. The command reads the key file, plays it, then
 * passes the frames to writeMovie, where movieTimeline chooses which are shown and GifWriter
 * writes them. Images cover only what differs from the picture written before, so they must be put
 * in order, each with its true predecessor. The first failure is kept in the caller's error string
 * and turns later puts into no-ops. Without giflib, playing and the timeline still compile, while
 * writing only reports failure.
 */
#include "tools/Movie.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "headless/Game.h"
#include "headless/Headless.h"
#include "tvout/TVout.h"

#if ASTEROIDES_GIF
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

constexpr int kHeight = 96, kRowBytes = 16;
constexpr std::size_t kFrameBytes = kRowBytes * kHeight;
constexpr uint32_t kMicrosPerCenti = 10000;
constexpr uint32_t kShortestCentis = 2;

// The carriage return rewrites the same terminal line; playKeys ends it with a newline after the
// final count.
void showProgress(const Headless& run) {
  if (run.presented % 500 == 0) {
    std::fprintf(stderr, "\rmovie: %zu frames", run.presented);
  }
}

}  // namespace

std::vector<MovieFrame> playKeys(const std::string& keys, bool progress) {
  freshGame();
  std::vector<MovieFrame> movie;
  {
    // The run lives only in this block, so its frames are moved out before it is destroyed.
    Headless run;
    run.pushKeys(keys);
    run.endsWithItsKeys = true;
    if (progress) {
      run.onFrame = showProgress;
    }
    playGame();
    movie.reserve(run.frames.size());
    for (Frame& frame : run.frames) {
      MovieFrame shown;
      shown.pixels = std::move(frame.pixels);
      // Missing or short framebuffers are padded with black. lit indexes without a bounds check,
      // so every frame must hold the full 1536 bytes.
      shown.pixels.resize(kFrameBytes, 0);
      shown.sleepMicros = frame.sleepMicros;
      movie.push_back(std::move(shown));
    }
  }
  TV.end();
  if (progress) {
    std::fprintf(stderr, "\rmovie: %zu frames\n", movie.size());
  }
  return movie;
}

// Worked example: four sleeps of 16000 give running totals of 1, 3, 4 and 6 whole hundredths.
// Frame 0 has 1 due and waits; frame 1 is shown for 3; frame 2 has 1 due and waits; frame 3 is
// shown for 3.
std::vector<ShownFrame> movieTimeline(const std::vector<uint32_t>& sleepMicros) {
  std::vector<ShownFrame> shown;
  uint64_t elapsed = 0;  // microseconds up to the end of the current frame
  uint64_t written = 0;  // hundredths given to shown frames so far
  for (std::size_t i = 0; i < sleepMicros.size(); ++i) {
    elapsed += sleepMicros[i];
    // Dividing the running total, not each sleep, is what carries the remainders. The subtraction
    // cannot wrap, since written never passes the hundredths already elapsed.
    uint64_t due = elapsed / kMicrosPerCenti - written;
    if (due >= kShortestCentis) {
      shown.push_back({i, static_cast<uint32_t>(due)});
      written += due;
    }
  }
  const std::size_t count = sleepMicros.size();
  // At most one hundredth is still due here, or the loop would have shown the last frame. With
  // three sleeps of 16000, {1, 3} becomes {2, 4}. A run too short to show anything still yields
  // its last frame, even with a delay of 0.
  if (count > 0 && (shown.empty() || shown.back().last != count - 1)) {
    uint32_t due = static_cast<uint32_t>(elapsed / kMicrosPerCenti - written);
    if (shown.empty()) {
      shown.push_back({count - 1, due});
    } else if (due > 0) {
      shown.back() = {count - 1, shown.back().centis + due};
    }
  }
  return shown;
}

#if ASTEROIDES_GIF

namespace {

constexpr int kWidth = 128;

bool samePicture(const MovieFrame& a, const MovieFrame& b) {
  return a.pixels == b.pixels;
}

// Measured in framebuffer pixels; put multiplies by the scale.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

bool lit(const MovieFrame& f, int x, int y) {
  // Pixel (10, 1) is in byte 1 * 16 + 1 = 17, at bit 7 - 2 = 5.
  return (f.pixels[static_cast<std::size_t>(y * kRowBytes + x / 8)] >> (7 - x % 8)) & 1;
}

// The smallest rectangle holding every pixel that differs; the whole
// picture when there is nothing before it.
Rect changed(const MovieFrame* before, const MovieFrame& after) {
  if (before == nullptr) {
    return {0, 0, kWidth, kHeight};
  }
  // The bounds start inside out, so the first differing pixel sets all four, and x1 stays -1 when
  // none differs.
  int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (lit(*before, x, y) != lit(after, x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) {  // nothing changed: one pixel, so the image still holds one
    return {0, 0, 1, 1};
  }
  // Both ends are included: columns 3 to 5 are 3 wide.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class GifWriter {
 public:
  GifWriter(const std::string& path, int scale, std::string& error) : scale_(scale), error_(error) {
    // Opened here rather than by giflib, which creates its files for their
    // owner alone (0600): a picture is for anyone, as the umask allows.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      ok_ = false;
      error_ = std::strerror(errno);
      return;
    }
    int code = 0;
    gif_ = EGifOpenFileHandle(fd, &code);  // owns the descriptor from here on
    if (gif_ == nullptr) {
      ::close(fd);
      fail(code);
      return;
    }
    // Selects GIF89, the version that has the extensions used for looping and delays.
    EGifSetGifVersion(gif_, true);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    ok_ = map != nullptr &&
          EGifPutScreenDesc(gif_, kWidth * scale, kHeight * scale, 1, 0, map) == GIF_OK;
    // The screen descriptor keeps its own copy of the map, so this one can go whether or not the
    // write succeeded.
    GifFreeMapObject(map);
    // Loop for ever.
    static const GifByteType kLoopName[] = "NETSCAPE2.0";
    static const GifByteType kLoopCount[] = {1, 0, 0};
    ok_ = ok_ && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
          EGifPutExtensionBlock(gif_, 11, kLoopName) == GIF_OK &&
          EGifPutExtensionBlock(gif_, 3, kLoopCount) == GIF_OK &&
          EGifPutExtensionTrailer(gif_) == GIF_OK;
    check();
  }

  // The part of `frame` that differs from `before`, shown for `centis`.
  void put(const MovieFrame* before, const MovieFrame& frame, uint32_t centis) {
    if (!ok_) {
      return;
    }
    GraphicsControlBlock control{};
    // Leaves earlier images on screen, which the partial rectangles depend on.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The format stores the delay in 16 bits, so anything longer is capped.
    control.DelayTime = static_cast<int>(std::min<uint32_t>(centis, 65535));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    Rect r = changed(before, frame);
    ok_ = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
              GIF_OK &&
          EGifPutImageDesc(gif_, r.left * scale_, r.top * scale_, r.width * scale_,
                           r.height * scale_, false, nullptr) == GIF_OK;
    // One row of pixels is widened once, then written scale times: at scale 3, a 5-pixel row
    // becomes 15 pixels put three times.
    std::vector<GifPixelType> line(static_cast<std::size_t>(r.width * scale_));
    for (int y = r.top; ok_ && y < r.top + r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        std::fill_n(line.begin() + x * scale_, scale_, lit(frame, r.left + x, y) ? 1 : 0);
      }
      for (int s = 0; ok_ && s < scale_; ++s) {
        ok_ = EGifPutLine(gif_, line.data(), static_cast<int>(line.size())) == GIF_OK;
      }
    }
    check();
  }

  // Only the first call can report success. Clearing gif_ makes the destructor's later call do
  // nothing, and a failure while closing does not replace an earlier message.
  bool close() {
    if (gif_ == nullptr) {
      return false;
    }
    int code = 0;
    if (EGifCloseFile(gif_, &code) != GIF_OK && ok_) {
      fail(code);
    }
    gif_ = nullptr;
    return ok_;
  }

  ~GifWriter() { close(); }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

 private:
  // Stores a message only while the string is empty, so the caller must clear it before building
  // the writer.
  void check() {
    if (!ok_ && error_.empty()) {
      fail(gif_ != nullptr ? gif_->Error : 0);
    }
  }
  void fail(int code) {
    ok_ = false;
    const char* text = GifErrorString(code);
    // giflib has no text for codes it doesn't know, including the 0 passed when it recorded no
    // error.
    error_ = text != nullptr ? text : "cannot write the GIF";
  }

  GifFileType* gif_ = nullptr;
  bool ok_ = true;
  int scale_;
  // Refers to the caller's string, which must outlive the writer.
  std::string& error_;
};

}  // namespace

bool writeMovie(const std::string& path,
                const std::vector<MovieFrame>& frames,
                int scale,
                std::string& error) {
  error.clear();
  std::vector<uint32_t> sleeps;
  sleeps.reserve(frames.size());
  for (const MovieFrame& f : frames) {
    sleeps.push_back(f.sleepMicros);
  }
  std::vector<ShownFrame> shown = movieTimeline(sleeps);
  // One image is held back until its time is known: a shown frame that
  // repeats its picture adds its time to it.
  GifWriter gif(path, scale, error);
  // Both pointers point into the caller's frames, so nothing is copied.
  const MovieFrame* written = nullptr;  // the picture the GIF shows so far
  const MovieFrame* held = nullptr;
  uint32_t heldCentis = 0;
  for (const ShownFrame& s : shown) {
    const MovieFrame& frame = frames[s.last];
    if (held != nullptr && samePicture(*held, frame)) {
      heldCentis += s.centis;
      continue;
    }
    // Shown pictures A for 3, A for 2 and B for 4 become A for 5 and B for 4; A is put once B
    // arrives.
    if (held != nullptr) {
      gif.put(written, *held, heldCentis);
      written = held;
    }
    held = &frame;
    heldCentis = s.centis;
  }
  // The last picture has no successor to push it out, so it is written here.
  if (held != nullptr) {
    gif.put(written, *held, heldCentis);
  }
  return gif.close();
}

#else

bool writeMovie(const std::string&, const std::vector<MovieFrame>&, int, std::string& error) {
  error = "built without giflib";
  return false;
}

#endif

// Exit status is 0 on success, 1 when a file cannot be read or written, and 2 when the build has
// no giflib.
int movieCommand(const char* keyFile, const char* outPath, int scale) {
#if !ASTEROIDES_GIF
  (void)keyFile;
  (void)outPath;
  (void)scale;
  std::fprintf(stderr, "asteroides-render: built without giflib: no movie\n");
  return 2;
#else
  std::ifstream in(keyFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", keyFile);
    return 1;
  }
  std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<MovieFrame> frames = playKeys(keys, true);
  std::string error;
  if (!writeMovie(outPath, frames, scale, error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", outPath, error.c_str());
    return 1;
  }
  return 0;
#endif
}
