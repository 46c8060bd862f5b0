#include "vt/Presentation.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/Host.h"  // viewWidth, viewHeight
#include "tvout/TVout.h"
#include "vt/CellEncoder.h"
#include "vt/Decimal.h"
#include "vt/GraphicsEncoder.h"

TerminalAnswers terminalAnswers;

namespace {

constexpr char kStringTerminator[] = "\033\\";  // ends a sixel or kitty string cut off mid-frame
constexpr char kHideCursor[] = "\033[?25l";
constexpr char kShowCursor[] = "\033[?25h";
// The alternate screen saves the shell's screen and cursor on the way in and
// brings them back on the way out, as full-screen programs do.
constexpr char kAlternateScreen[] = "\033[?1049h";
constexpr char kMainScreen[] = "\033[?1049l";
constexpr char kBlackAround[] = "\033[38;5;231;48;5;16m";  // erases paint black around the picture
constexpr char kClear[] = "\033[H\033[2J";

Presentation requestedMode = Presentation::classic;
Presentation mode = Presentation::classic;  // what frames are drawn with now

// The window, read at start and after every resize.
uint16_t windowColumns = 0;
uint16_t windowLines = 0;
uint16_t windowPixelsW = 0;
uint16_t windowPixelsH = 0;

CellScreen cells;
uint32_t sixelFactor = 4;
uint16_t kittyColumns = 0;
uint16_t kittyLines = 0;

volatile sig_atomic_t redrawWanted = 1;
volatile sig_atomic_t resizePending = 0;
// Read by the restore in signal handlers.
volatile sig_atomic_t graphicsMode = 0;  // 1 sixel, 2 kitty
volatile sig_atomic_t pictureLines = 0;  // text lines the picture covers on the screen
// Standard output is a terminal, on its alternate screen.
volatile sig_atomic_t alternateScreen = 0;

// Where a sixel or kitty picture starts on the screen.
ImagePlace imagePlace;

// The line a picture the window cut says when the game ends: formatted when
// the presentation is chosen, in the slot the restore is not reading, and
// handed to the restore once a frame has been drawn cut. A restore in a
// signal handler thus never reads a line being written.
char cutLines[2][200];
int pendingCut = -1;                     // the slot of the chosen presentation's line, if cut
volatile sig_atomic_t reportedCut = -1;  // the slot of the last cut frame's line

// One frame's bytes, sized when the presentation is chosen (a sixel picture at
// xterm's size limit is the largest), so that no frame allocates or clears it.
std::vector<char> frameBytes;
std::string kittyFrame;
std::vector<uint8_t> shownImage;  // the framebuffer the last image showed
bool imageShown = false;

bool isCells(Presentation p) {
  return p == Presentation::half || p == Presentation::quadrant || p == Presentation::sextant ||
         p == Presentation::braille;
}

CellBlitter cellBlitterOf(Presentation p) {
  switch (p) {
    case Presentation::quadrant:
      return CellBlitter::quadrant;
    case Presentation::sextant:
      return CellBlitter::sextant;
    case Presentation::braille:
      return CellBlitter::braille;
    default:
      return CellBlitter::half;
  }
}

void write(const char* bytes, std::size_t count) {
  terminalWrite(bytes, count);
}

void readWindow() {
  terminalWindow(windowColumns, windowLines, windowPixelsW, windowPixelsH);
  if (windowColumns == 0 || windowLines == 0) {
    // Not a terminal: nothing to fit, nothing cut.
    windowColumns = 0;
    windowLines = 0;
    windowPixelsW = 0;
    windowPixelsH = 0;
  }
  if (windowPixelsW == 0 || windowPixelsH == 0) {
    windowPixelsW = terminalAnswers.pixelsW;
    windowPixelsH = terminalAnswers.pixelsH;
  }
}

bool windowKnown() {
  return windowColumns > 0 && windowLines > 0;
}

// The cell blitter that keeps the picture's shape in this window: half blocks
// when the window has room for them and the line below, braille otherwise.
Presentation cellsThatFit() {
  if (!windowKnown() || (windowColumns >= 128 && windowLines >= 49)) {
    return Presentation::half;
  }
  return Presentation::braille;
}

const char* nameOf(Presentation p) {
  switch (p) {
    case Presentation::half:
      return "half";
    case Presentation::quadrant:
      return "quadrant";
    case Presentation::sextant:
      return "sextant";
    case Presentation::braille:
      return "braille";
    case Presentation::sixel:
      return "sixel";
    case Presentation::kitty:
      return "kitty";
    default:
      return "auto";
  }
}

// The first cell (or pixel) of a picture of `size` along an axis of `room`:
// centred where there is room to spare, from the edge where there is not.
uint32_t centred(uint32_t room, uint32_t size) {
  return room > size ? (room - size) / 2 : 0;
}

// The line a cut picture leaves for the end of the game: what the window
// lacked, and what would show the picture whole. `needs` says what the
// picture needs, in cells or pixels.
void noteCut(const char* window, const char* needs) {
  int slot = reportedCut == 0 ? 1 : 0;
  // Braille fits a window of 64 x 24 cells: there -b auto always fits.
  bool autoFits = requestedMode != Presentation::automatic && windowColumns >= 64 &&
                  windowLines >= 24 && mode != Presentation::sixel;
  const char* advice = autoFits ? "-b auto chooses one that fits"
                                : "a larger window or a smaller font shows it whole";
  std::snprintf(cutLines[slot], sizeof cutLines[slot],
                "asteroides: the window (%s) was too small for -b %s (%s); %s\n", window,
                nameOf(mode), needs, advice);
  pendingCut = slot;
}

void choose() {
  mode = requestedMode;
  pendingCut = -1;
  if (requestedMode == Presentation::automatic) {
    if (terminalAnswers.kitty && kittyAvailable()) {
      mode = Presentation::kitty;
    } else if (terminalAnswers.sixel) {
      mode = Presentation::sixel;
    } else {
      mode = cellsThatFit();
    }
  }
  uint32_t width = viewWidth;
  uint32_t height = viewHeight;
  if (isCells(mode)) {
    CellBlitter blitter = cellBlitterOf(mode);
    CellShape shape = cellShape(blitter);
    cells.blitter = blitter;
    cells.windowColumns = windowKnown() ? windowColumns : 0xFFFF;
    cells.windowLines = windowKnown() ? windowLines : 0xFFFF;
    cells.colour = hostOptions.colour;
    cells.valid = false;
    uint32_t columns = (width + shape.width - 1) / shape.width;
    uint32_t lines = (height + shape.height - 1) / shape.height;
    cells.originColumn = static_cast<uint16_t>(windowKnown() ? centred(windowColumns, columns) : 0);
    cells.originLine = static_cast<uint16_t>(windowKnown() ? centred(windowLines, lines) : 0);
    pictureLines = static_cast<sig_atomic_t>(
        windowKnown() ? cells.originLine + std::min<uint32_t>(lines, windowLines) : lines);
    graphicsMode = 0;
    if (windowKnown() && (columns > windowColumns || lines > windowLines)) {
      char window[40], needs[40];
      std::snprintf(window, sizeof window, "%u \xC3\x97 %u", unsigned{windowColumns},
                    unsigned{windowLines});
      std::snprintf(needs, sizeof needs, "%u \xC3\x97 %u cells", columns, lines);
      noteCut(window, needs);
    }
  } else if (mode == Presentation::sixel) {
    bool pixelsKnown = windowPixelsW > 0 && windowPixelsH > 0 && windowKnown();
    sixelFactor =
        pixelsKnown ? sixelScale(width, height, windowLines, windowPixelsW, windowPixelsH) : 4;
    imagePlace = ImagePlace{};
    if (pixelsKnown) {
      // The image starts at a cell: it is centred in whole cells.
      uint32_t cellWidth = std::max<uint32_t>(1, windowPixelsW / windowColumns);
      uint32_t cellHeight = std::max<uint32_t>(1, windowPixelsH / windowLines);
      uint32_t columns = (width * sixelFactor + cellWidth - 1) / cellWidth;
      uint32_t lines = (height * sixelFactor + cellHeight - 1) / cellHeight;
      imagePlace.column = static_cast<uint16_t>(centred(windowColumns, columns));
      // Never onto the last line, which a sixel image reaching it scrolls:
      // sixelScale leaves it free, and half the spare lines above are fewer
      // than all of them.
      imagePlace.line = static_cast<uint16_t>(centred(windowLines, lines));
      pictureLines =
          static_cast<sig_atomic_t>(std::min<uint32_t>(imagePlace.line + lines, windowLines));
      if (width * sixelFactor > windowPixelsW ||
          height * sixelFactor > cellHeight * (windowLines - 1u)) {
        char window[40], needs[60];
        std::snprintf(window, sizeof window, "%u \xC3\x97 %u pixels", unsigned{windowPixelsW},
                      unsigned{windowPixelsH});
        std::snprintf(needs, sizeof needs, "%u \xC3\x97 %u pixels above its last line", width,
                      height);
        noteCut(window, needs);
      }
    } else {
      pictureLines = windowKnown() ? windowLines : 1;
    }
    graphicsMode = 1;
  } else if (mode == Presentation::kitty) {
    uint16_t columns = windowKnown() ? windowColumns : 80;
    uint16_t lines = windowKnown() ? windowLines : 24;
    kittyArea(columns, lines, windowPixelsW, windowPixelsH, kittyColumns, kittyLines);
    // The terminal scales the picture to the area, which always fits. It is
    // centred in whole cells: the placement's offset in pixels within its
    // first cell would centre it finer, but kitty draws the picture that
    // much smaller.
    imagePlace = ImagePlace{};
    if (windowKnown()) {
      imagePlace.column = static_cast<uint16_t>(centred(windowColumns, kittyColumns));
      imagePlace.line = static_cast<uint16_t>(centred(windowLines, kittyLines));
    }
    pictureLines = static_cast<sig_atomic_t>(imagePlace.line + kittyLines);
    graphicsMode = 2;
  }
  constexpr std::size_t kLongestPrefix = sizeof kBlackAround + sizeof kClear;
  std::size_t capacity = isCells(mode) ? cellFrameCapacity()
                         : mode == Presentation::sixel
                             ? kLongestPrefix + sixelCapacity(width, height, sixelFactor)
                             : kLongestPrefix;
  if (frameBytes.size() < capacity) {
    frameBytes.resize(capacity);
  }
  redrawWanted = 1;
}

// Writes a number in decimal and says how many bytes; async-signal-safe.
std::size_t putNumber(char* out, unsigned value) {
  return static_cast<std::size_t>(putDecimal(out, value) - out);
}

}  // namespace

void presentationOpen(Presentation requested, bool outputIsTerminal) {
  requestedMode = requested;
  if (outputIsTerminal) {
    // Before the questions and the keyboard flags: a terminal keeps those
    // flags for each screen, and the restore pops them before leaving it.
    alternateScreen = 1;  // the undo first: a restore from here on leaves it
    write(kAlternateScreen, sizeof kAlternateScreen - 1);
  }
}

void presentationChoose() {
  readWindow();
  choose();
  write(kHideCursor, sizeof kHideCursor - 1);
}

void presentationFrame() {
  if (resizePending) {
    resizePending = 0;
    readWindow();
    choose();
  }
  const uint8_t* pixels = display.pixels;
  uint8_t rows = display.rows;
  uint8_t rowBytes = display.row_bytes;
  uint32_t width = std::min<uint32_t>(viewWidth, 128);
  uint32_t height = std::min<uint32_t>(viewHeight, 96);
  bool redraw = redrawWanted != 0;
  redrawWanted = 0;
  if (pendingCut >= 0) {
    reportedCut = pendingCut;  // this frame is cut by the window
  }
  if (isCells(mode)) {
    if (redraw) {
      cells.valid = false;
    }
    std::size_t size = encodeCells(cells, pixels, rows, rowBytes, width, height, frameBytes.data());
    if (size > 0) {
      write(frameBytes.data(), size);
    }
    return;
  }
  // A picture already on the screen is not sent again.
  std::size_t size = pixels != nullptr ? static_cast<std::size_t>(rows) * rowBytes : 0;
  if (!redraw && imageShown && size == shownImage.size() &&
      std::equal(pixels, pixels + size, shownImage.begin())) {
    return;
  }
  shownImage.assign(pixels, pixels + size);
  imageShown = true;
  char* p = frameBytes.data();
  if (redraw) {
    // Black around the picture, whatever the theme (or the theme's own
    // background without colours).
    if (hostOptions.colour) {
      p = std::copy_n(kBlackAround, sizeof kBlackAround - 1, p);
    }
    p = std::copy_n(kClear, sizeof kClear - 1, p);
  }
  std::size_t prefix = static_cast<std::size_t>(p - frameBytes.data());
  if (mode == Presentation::sixel) {
    size = prefix + encodeSixel(pixels, rows, rowBytes, width, height, sixelFactor, p, imagePlace);
    write(frameBytes.data(), size);
  } else {
    encodeKitty(pixels, rows, rowBytes, width, height, kittyColumns, kittyLines, kittyFrame,
                imagePlace);
    kittyFrame.insert(0, frameBytes.data(), prefix);
    write(kittyFrame.data(), kittyFrame.size());
  }
}

void presentationRedraw() {
  redrawWanted = 1;
}

void presentationResumed() {
  if (alternateScreen) {
    terminalWrite(kAlternateScreen, sizeof kAlternateScreen - 1);
  }
  terminalWrite(kHideCursor, sizeof kHideCursor - 1);
  redrawWanted = 1;
}

void presentationResized() {
  resizePending = 1;
  redrawWanted = 1;
}

void presentationRestoreFirst() {
  if (graphicsMode != 0) {
    terminalWrite(kStringTerminator, sizeof kStringTerminator - 1);
  }
  if (graphicsMode == 2) {
    terminalWrite(kittyDelete, std::strlen(kittyDelete));
  }
}

void presentationRestoreLast() {
  if (alternateScreen) {
    // The shell's screen and cursor come back as they were: nothing after
    // this may move the cursor.
    terminalWrite(kShowCursor, sizeof kShowCursor - 1);
    terminalWrite(kMainScreen, sizeof kMainScreen - 1);
    return;
  }
  // Standard output is no terminal, but may be shown on one later (a file
  // printed, a pipe's reader): the cursor goes to the picture's last line, then down one: below the
  // picture, scrolling once when the picture fills the window.
  char bytes[40] = "\033[";
  std::size_t n = 2;
  n += putNumber(bytes + n, static_cast<unsigned>(pictureLines > 0 ? pictureLines : 1));
  std::memcpy(bytes + n, ";1H\n", 4);
  n += 4;
  terminalWrite(bytes, n);
  terminalWrite(kShowCursor, sizeof kShowCursor - 1);
}

void presentationSayCut() {
  int slot = reportedCut;
  if (slot >= 0) {
    terminalWriteError(cutLines[slot], std::strlen(cutLines[slot]));
  }
}
