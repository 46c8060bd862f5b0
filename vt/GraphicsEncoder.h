// Frames for terminals that draw pixels: sixel images and the kitty graphics
// protocol. Pure functions of the framebuffer, like encodeFrame: a byte
// outside the framebuffer (or no framebuffer at all) reads as black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where an image starts: the screen cell (from 0) of its top-left corner.
// The top-left cell is written as a cursor-home.
struct ImagePlace {
  uint16_t column = 0, line = 0;
};

// Sixel: one image per frame, black and white both painted, each framebuffer
// pixel drawn as scale x scale image pixels, from the cell `place` names.
std::size_t sixelCapacity(uint32_t width, uint32_t height, uint32_t scale);  // bytes for any frame
// Writes one frame into `out` (at least sixelCapacity bytes); returns its size.
std::size_t encodeSixel(const uint8_t* pixels,
                        uint8_t rows,
                        uint8_t rowBytes,
                        uint32_t width,
                        uint32_t height,
                        uint32_t scale,
                        char* out,
                        const ImagePlace& place = {});

// The largest whole scale at which width x height fits the window's pixels,
// ends above its last text line (a sixel image reaching it scrolls the
// screen) and stays within 1000 x 1000 pixels (xterm's default limit).
// At least 1; 1 when the window's pixel size is unknown (zero).
uint32_t sixelScale(uint32_t width,
                    uint32_t height,
                    uint16_t windowLines,
                    uint16_t windowPixelsW,
                    uint16_t windowPixelsH);

// Kitty: the image goes as image 1, placement 1, replacing the previous
// frame's, transmitted directly with no reply and no cursor movement, and
// scaled by the terminal into columns x lines cells from `place`. (The
// placement's pixel offsets within its first cell, X and Y, are not used:
// kitty draws an image so placed smaller by the offset.)
enum class KittyFormat : uint8_t {
  Png,  // f=100: a one-bit grey PNG (the smallest; needs libpng)
  Rgb,  // f=24, o=z: zlib-compressed RGB (needs zlib)
};
bool kittyAvailable();  // built with what encodeKitty needs
bool kittyAvailable(KittyFormat format);
// Replaces `out` with one whole frame, in the smallest available format.
void encodeKitty(const uint8_t* pixels,
                 uint8_t rows,
                 uint8_t rowBytes,
                 uint32_t width,
                 uint32_t height,
                 uint16_t columns,
                 uint16_t lines,
                 std::string& out,
                 const ImagePlace& place = {});
// The same in the given format (empty when it is not available).
void encodeKitty(KittyFormat format,
                 const uint8_t* pixels,
                 uint8_t rows,
                 uint8_t rowBytes,
                 uint32_t width,
                 uint32_t height,
                 uint16_t columns,
                 uint16_t lines,
                 std::string& out,
                 const ImagePlace& place = {});
extern const char kittyDelete[];  // deletes our image and frees its data, without a reply
// Asks whether the terminal speaks the protocol with a 1 x 1 image of its own
// id; a terminal that does answers "\033_Gi=31;OK\033\\".
extern const char kittyQuery[];

// The largest cell area that fits the window and keeps the picture's 4:3
// shape, from the window's size in cells and, when known (non-zero), in
// pixels; without pixels a cell is taken to be twice as tall as wide.
// At least 1 x 1.
void kittyArea(uint16_t windowColumns,
               uint16_t windowLines,
               uint16_t windowPixelsW,
               uint16_t windowPixelsH,
               uint16_t& columns,
               uint16_t& lines);
