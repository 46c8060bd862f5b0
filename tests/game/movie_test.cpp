// The movie of a run: the game played on a script of keys, the frames' times
// in whole hundredths, and the GIF decoded back to the run's pictures.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/game/GameTest.h"
#include "tests/support/Scratch.h"
#include "tools/Movie.h"

#if ASTEROIDES_GIF
#include <gif_lib.h>
#endif

namespace {

// The game from program start on `keys` through the tests' own headless
// host; a q is added when the keys hold none, so the run ends there.
std::vector<Frame> headlessRun(std::string keys) {
  if (keys.find('q') == std::string::npos) {
    keys += 'q';
  }
  return playUntilQuit(keys);
}

// Start-up: the blank wait, 150 title frames and 50 of the shaking picture.
const std::string kStartUp(201, '.');

TEST(MovieTimeline, MergesShortFramesAndCarriesTheRemainders) {
  struct Case {
    std::vector<uint32_t> sleepsMs;
    std::vector<ShownFrame> shown;
  } cases[] = {
      {{}, {}},
      {{15, 15, 15, 900}, {{1, 3}, {3, 91}}},
      {{3000}, {{0, 300}}},
      {{200, 200}, {{0, 20}, {1, 20}}},
      {{15}, {{0, 1}}},                 // a lone frame keeps what it has
      {{15, 15, 15, 0}, {{3, 3 + 1}}},  // the frames left over join it
      {{900, 0}, {{0, 90}}},            // the quit frame is never on screen
      {{5, 5, 5, 5, 5}, {{3, 2}}},      // 5 ms left over: no whole hundredth
      {{15, 15, 15, 15, 15, 15}, {{1, 3}, {3, 3}, {5, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> micros;
    for (uint32_t ms : c.sleepsMs) {
      micros.push_back(ms * 1000);
    }
    std::vector<ShownFrame> got = movieTimeline(micros);
    ASSERT_EQ(got.size(), c.shown.size()) << "sleeps from " << c.sleepsMs.size() << " frames";
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].last, c.shown[i].last) << "shown frame " << i;
      EXPECT_EQ(got[i].centis, c.shown[i].centis) << "shown frame " << i;
    }
  }
}

TEST(MoviePlay, RunsTheGameOnTheKeysUntilQOrTheirEnd) {
  const struct {
    std::string keys;
    std::size_t frames;
  } cases[] = {
      {"", 0}, {"q", 1}, {"..q..", 3}, {kStartUp + ". dd", 205}, {kStartUp + ". ddq.d", 206},
  };
  for (const auto& c : cases) {
    std::vector<MovieFrame> movie = playKeys(c.keys);
    std::vector<Frame> want = headlessRun(c.keys);
    ASSERT_EQ(movie.size(), c.frames) << c.keys.size() << " keys";
    ASSERT_GE(want.size(), movie.size());
    for (std::size_t i = 0; i < movie.size(); ++i) {
      ASSERT_EQ(movie[i].pixels, want[i].pixels) << "frame " << i;
      ASSERT_EQ(movie[i].sleepMicros, want[i].sleepMicros) << "frame " << i;
    }
  }
}

// The README's run: the key file still plays a start, crashes and a won
// level with the game as it is, and ends at its q.
TEST(MoviePlay, TheReadmeRunCrashesAndWinsALevel) {
  std::ifstream in(ASTEROIDES_SOURCE_DIR "/docs/run.keys", std::ios::binary);
  ASSERT_TRUE(in);
  std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<MovieFrame> movie = playKeys(keys);
  ASSERT_EQ(movie.size(), keys.find('q') + 1);
  EXPECT_EQ(movie.back().sleepMicros, 0u);
  EXPECT_EQ(level, 1);  // won level 0, back on the title
  EXPECT_EQ(gameState, 0);
  EXPECT_GT(energy, 0);
  EXPECT_LT(energy, 10);  // set to 10 at the start, less a unit per crash
}

#if ASTEROIDES_GIF

// A decoded GIF: the canvas after each image, and the image's placement,
// delay and disposal.
struct Shown {
  std::vector<uint8_t> canvas;
  GifImageDesc place;
  int delay;
  int disposal;
};

std::vector<Shown> decode(const std::string& path, int& width, int& height, int& colours) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) {
    return {};
  }
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  width = gif->SWidth;
  height = gif->SHeight;
  colours = gif->SColorMap != nullptr ? gif->SColorMap->ColorCount : 0;
  if (colours == 2) {
    const GifColorType* c = gif->SColorMap->Colors;
    EXPECT_EQ(c[0].Red + c[0].Green + c[0].Blue, 0);
    EXPECT_EQ(c[1].Red + c[1].Green + c[1].Blue, 3 * 255);
  }
  std::vector<Shown> out;
  std::vector<uint8_t> canvas(static_cast<std::size_t>(width * height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        canvas[static_cast<std::size_t>((d.Top + y) * width + d.Left + x)] =
            image.RasterBits[y * d.Width + x];
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.push_back({canvas, d, control.DelayTime, control.DisposalMode});
  }
  DGifCloseFile(gif, &error);
  return out;
}

std::vector<uint8_t> scaled(const Frame& f, int scale) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 96 * scale; ++y) {
    for (int x = 0; x < 128 * scale; ++x) {
      out.push_back(f.pixel(x / scale, y / scale) ? 1 : 0);
    }
  }
  return out;
}

// Whether a row or column of the image's rectangle holds a pixel that
// differs between the pictures before and after it.
bool edgeChanged(const std::vector<uint8_t>& before,
                 const std::vector<uint8_t>& after,
                 int width,
                 int x0,
                 int y0,
                 int dx,
                 int dy,
                 int count) {
  for (int i = 0; i < count; ++i) {
    std::size_t at = static_cast<std::size_t>((y0 + i * dy) * width + x0 + i * dx);
    if (before[at] != after[at]) {
      return true;
    }
  }
  return false;
}

TEST(MovieGif, DecodesToTheRunsPicturesAndTimes) {
  // Start-up, a few title frames, a start, steering and a drift: a crash and
  // a game over are no business of this test, only frames of every length.
  const std::string keys = kStartUp + "..... " + std::string(30, 'd') + std::string(20, '.') +
                           std::string(15, 'w') + "q";
  std::vector<Frame> run = headlessRun(keys);
  std::vector<MovieFrame> movie = playKeys(keys);
  ASSERT_EQ(movie.size(), run.size());

  const int scale = 2;
  const std::string path = ::testing::TempDir() + "movie_test_" + std::to_string(getpid()) + ".gif";
  std::string error;
  ASSERT_TRUE(writeMovie(path, movie, scale, error)) << error;
  int width = 0, height = 0, colours = 0;
  std::vector<Shown> shown = decode(path, width, height, colours);
  std::remove(path.c_str());
  ASSERT_EQ(width, 128 * scale);
  ASSERT_EQ(height, 96 * scale);
  EXPECT_EQ(colours, 2);
  ASSERT_GT(shown.size(), 100u);

  // The run's clock: the whole hundredths by the end of each frame's sleep.
  std::vector<uint64_t> endCentis;
  uint64_t micros = 0;
  for (const Frame& f : run) {
    micros += f.sleepMicros;
    endCentis.push_back(micros / 10000);
  }

  // Each shown picture is one the run showed, ending at the hundredth where
  // that frame ended, in the run's order; no picture repeats the one before.
  uint64_t clock = 0;
  std::size_t next = 0;  // the first run frame a shown picture may be
  std::vector<uint8_t> before(static_cast<std::size_t>(width * height), 0);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const Shown& s = shown[k];
    EXPECT_GE(s.delay, 2) << "image " << k;
    EXPECT_EQ(s.disposal, DISPOSE_DO_NOT) << "image " << k;
    clock += static_cast<uint64_t>(s.delay);
    std::size_t match = run.size();
    for (std::size_t j = next; j < run.size() && endCentis[j] <= clock; ++j) {
      if (endCentis[j] == clock && scaled(run[j], scale) == s.canvas) {
        match = j;
      }
    }
    ASSERT_LT(match, run.size()) << "image " << k << " at " << clock << " hundredths";
    next = match + 1;
    if (k > 0) {
      EXPECT_NE(s.canvas, before) << "image " << k;
      // The image is the smallest rectangle around the change: each of its
      // edges holds a changed pixel.
      const GifImageDesc& d = s.place;
      const int right = d.Left + d.Width - 1, bottom = d.Top + d.Height - 1;
      EXPECT_TRUE(edgeChanged(before, s.canvas, width, d.Left, d.Top, 1, 0, d.Width)) << k;
      EXPECT_TRUE(edgeChanged(before, s.canvas, width, d.Left, bottom, 1, 0, d.Width)) << k;
      EXPECT_TRUE(edgeChanged(before, s.canvas, width, d.Left, d.Top, 0, 1, d.Height)) << k;
      EXPECT_TRUE(edgeChanged(before, s.canvas, width, right, d.Top, 0, 1, d.Height)) << k;
    }
    before = s.canvas;
  }
  // The GIF lasts as long as the run, less under one hundredth.
  EXPECT_EQ(clock, micros / 10000);
}

// A new GIF is created as any file a program writes for people to look at:
// for everyone, less what the umask takes away (0644 under umask 022, as the
// game's recordings are).
TEST(MovieGif, TheFileModeFollowsTheUmask) {
  const std::vector<MovieFrame> movie = playKeys("..q");
  ASSERT_EQ(movie.size(), 3u);
  const std::string path =
      ::testing::TempDir() + "movie_mode_test_" + std::to_string(getpid()) + ".gif";
  struct Case {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const Case& c : cases) {
    std::remove(path.c_str());
    mode_t saved = umask(c.umask);
    std::string error;
    bool written = writeMovie(path, movie, 1, error);
    umask(saved);
    ASSERT_TRUE(written) << error;
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << "umask " << std::oct << c.umask;
    int width = 0, height = 0, colours = 0;
    EXPECT_EQ(decode(path, width, height, colours).size(), 1u) << "not the run's one picture";
  }
  std::remove(path.c_str());
}

// A movie written where a larger file was is the movie alone: no tail of
// the old file after it, byte for byte what a fresh file gets.
TEST(MovieGif, AMovieOverALargerFileLeavesNothingOfIt) {
  const std::vector<MovieFrame> movie = playKeys("..q");
  Scratch scratch;
  std::string error;
  ASSERT_TRUE(writeMovie(scratch.file("fresh.gif"), movie, 1, error)) << error;
  const std::string alone = contentOf(scratch.file("fresh.gif"));
  ASSERT_FALSE(alone.empty());
  writeFile(scratch.file("over.gif"), std::string(alone.size() * 3, 'x'));
  ASSERT_TRUE(writeMovie(scratch.file("over.gif"), movie, 1, error)) << error;
  const std::string written = contentOf(scratch.file("over.gif"));
  EXPECT_EQ(written.size(), alone.size());
  EXPECT_TRUE(written == alone) << "not the movie a fresh file gets";
}

#endif

}  // namespace
