#include "vt/InputDecoder.h"

#include <algorithm>
#include <limits>

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kBell = 0x07;

InputItem item(InputKind kind, std::size_t length) {
  InputItem result;
  result.kind = kind;
  result.length = length;
  return result;
}

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// A field of digits, saturating rather than wrapping: a huge number is still
// one number, and never a small one by accident. False when the field is
// empty or holds anything but digits.
bool number(const unsigned char* from, const unsigned char* to, uint32_t& value) {
  if (from == to) {
    return false;
  }
  uint64_t n = 0;
  for (const unsigned char* p = from; p != to; ++p) {
    if (!isDigit(*p)) {
      return false;
    }
    n = std::min<uint64_t>(n * 10 + (*p - '0'), std::numeric_limits<uint32_t>::max());
  }
  value = static_cast<uint32_t>(n);
  return true;
}

// Splits [from, to) at `separator` into at most `most` parts; false when there
// are more.
struct Parts {
  const unsigned char* begin[4];
  const unsigned char* end[4];
  std::size_t count = 0;
};

bool split(const unsigned char* from,
           const unsigned char* to,
           unsigned char separator,
           std::size_t most,
           Parts& parts) {
  parts.count = 0;
  const unsigned char* start = from;
  for (const unsigned char* p = from;; ++p) {
    if (p == to || *p == separator) {
      if (parts.count == most) {
        return false;
      }
      parts.begin[parts.count] = start;
      parts.end[parts.count] = p;
      ++parts.count;
      if (p == to) {
        return true;
      }
      start = p + 1;
    }
  }
}

// "modifiers[:event]": both optional as a whole, 1 + the modifier bits, and an
// event type of 1 to 3.
bool modifiersAndEvent(const unsigned char* from, const unsigned char* to, InputItem& key) {
  key.modifiers = 0;
  key.event = kEventPress;
  if (from == to) {
    return true;
  }
  Parts parts;
  if (!split(from, to, ':', 2, parts)) {
    return false;
  }
  uint32_t modifiers = 0;
  if (!number(parts.begin[0], parts.end[0], modifiers) || modifiers < 1 || modifiers > 256) {
    return false;
  }
  key.modifiers = static_cast<uint8_t>(modifiers - 1);
  if (parts.count == 2) {
    uint32_t event = 0;
    if (!number(parts.begin[1], parts.end[1], event) || event < kEventPress ||
        event > kEventRelease) {
      return false;
    }
    key.event = static_cast<uint8_t>(event);
  }
  return true;
}

// Digits separated by ':', any of them empty (alternate keys left out, text).
bool codepoints(const unsigned char* from, const unsigned char* to) {
  return std::all_of(from, to, [](unsigned char c) { return isDigit(c) || c == ':'; });
}

// CSI code[:shifted[:base]] [; modifiers[:event] [; text]] u
InputItem keyEvent(const unsigned char* from, const unsigned char* to, std::size_t length) {
  InputItem key = item(InputKind::key, length);
  Parts fields;
  if (!split(from, to, ';', 3, fields)) {
    return item(InputKind::ignored, length);
  }
  Parts codes;
  if (!split(fields.begin[0], fields.end[0], ':', 3, codes) ||
      !number(codes.begin[0], codes.end[0], key.value) ||
      !codepoints(fields.begin[0], fields.end[0])) {
    return item(InputKind::ignored, length);
  }
  if (fields.count >= 2 && !modifiersAndEvent(fields.begin[1], fields.end[1], key)) {
    return item(InputKind::ignored, length);
  }
  if (fields.count == 3 && !codepoints(fields.begin[2], fields.end[2])) {
    return item(InputKind::ignored, length);
  }
  return key;
}

// The letter an arrow key steers as (the final byte of its sequence); 0 for
// any other final.
uint32_t arrowLetter(unsigned char final) {
  switch (final) {
    case 'A':
      return 'w';
    case 'B':
      return 's';
    case 'C':
      return 'd';
    case 'D':
      return 'a';
    default:
      return 0;
  }
}

// CSI [number] [; modifiers[:event]] final, for the keys the protocol keeps in
// their old form (arrows, Home, End, F1 to F12, Insert...). An arrow (no
// number, or 1) is the letter it steers as; the others are no key of the
// game: `value` stays 0.
InputItem namedKey(const unsigned char* from,
                   const unsigned char* to,
                   unsigned char final,
                   std::size_t length) {
  InputItem key = item(InputKind::key, length);
  Parts fields;
  uint32_t first = 1;
  if (!split(from, to, ';', 2, fields) ||
      (fields.begin[0] != fields.end[0] && !number(fields.begin[0], fields.end[0], first)) ||
      (fields.count == 2 && !modifiersAndEvent(fields.begin[1], fields.end[1], key))) {
    return item(InputKind::ignored, length);
  }
  key.value = first == 1 ? arrowLetter(final) : 0;
  return key;
}

InputItem answer(const unsigned char* from,
                 const unsigned char* to,
                 unsigned char final,
                 std::size_t length) {
  if (final == 'u') {
    InputItem flags = item(InputKind::keyboardFlags, length);
    return number(from, to, flags.value) ? flags : item(InputKind::ignored, length);
  }
  if (final == 'c') {
    // "ESC [ ? 62 ; 4 ; 22 c": 4 among the parameters means sixel.
    InputItem attributes = item(InputKind::attributes, length);
    const unsigned char* start = from;
    for (const unsigned char* p = from;; ++p) {
      if (p == to || *p == ';') {
        if (p - start == 1 && *start == '4') {
          attributes.sixel = true;
        }
        if (p == to) {
          break;
        }
        start = p + 1;
      }
    }
    return attributes;
  }
  return item(InputKind::ignored, length);
}

InputItem windowPixels(const unsigned char* from, const unsigned char* to, std::size_t length) {
  Parts fields;
  uint32_t what = 0, height = 0, width = 0;
  if (!split(from, to, ';', 3, fields) || fields.count != 3 ||
      !number(fields.begin[0], fields.end[0], what) || what != 4 ||
      !number(fields.begin[1], fields.end[1], height) ||
      !number(fields.begin[2], fields.end[2], width) || height == 0 || width == 0 ||
      height > 0xFFFF || width > 0xFFFF) {
    return item(InputKind::ignored, length);
  }
  InputItem pixels = item(InputKind::windowPixels, length);
  pixels.height = static_cast<uint16_t>(height);
  pixels.width = static_cast<uint16_t>(width);
  return pixels;
}

// ESC [ parameters intermediates final.
InputItem controlSequence(const unsigned char* s, std::size_t size) {
  std::size_t limit = std::min(size, kLongestSequence);
  std::size_t i = 2;
  while (i < limit && s[i] >= 0x30 && s[i] <= 0x3F) {
    ++i;
  }
  std::size_t parametersEnd = i;
  while (i < limit && s[i] >= 0x20 && s[i] <= 0x2F) {
    ++i;
  }
  if (i == limit) {
    return limit == kLongestSequence ? item(InputKind::ignored, limit)
                                     : item(InputKind::incomplete, 0);
  }
  if (s[i] < 0x40 || s[i] > 0x7E) {
    // Cut off by a byte that has no place in it (a new ESC, say): the part so
    // far goes, the byte starts the next item.
    return item(InputKind::ignored, i);
  }
  unsigned char final = s[i];
  std::size_t length = i + 1;
  if (parametersEnd != i) {
    return item(InputKind::ignored, length);  // intermediates: nothing we asked for
  }
  const unsigned char* from = s + 2;
  const unsigned char* to = s + parametersEnd;
  if (from != to && *from == '?') {
    return answer(from + 1, to, final, length);
  }
  if (from != to && (*from == '<' || *from == '=' || *from == '>')) {
    return item(InputKind::ignored, length);
  }
  switch (final) {
    case 'u':
      return keyEvent(from, to, length);
    case 't':
      return windowPixels(from, to, length);
    case 'I':
    case 'O':
      return from == to ? item(final == 'I' ? InputKind::focusIn : InputKind::focusOut, length)
                        : item(InputKind::ignored, length);
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'H':
    case 'P':
    case 'Q':
    case 'S':
    case '~':
      return namedKey(from, to, final, length);
    default:
      return item(InputKind::ignored, length);
  }
}

// ESC _ ... ESC \ (and the other strings a terminal may send: ESC P, ESC ],
// the last also ended by BEL).
InputItem string(const unsigned char* s, std::size_t size) {
  std::size_t limit = std::min(size, kLongestString);
  bool bellEnds = s[1] == ']';
  for (std::size_t j = 2; j < limit; ++j) {
    if (bellEnds && s[j] == kBell) {
      return item(InputKind::ignored, j + 1);
    }
    if (s[j] != kEscape) {
      continue;
    }
    if (j + 1 >= size) {
      return item(InputKind::incomplete, 0);
    }
    if (s[j + 1] != '\\') {
      return item(InputKind::ignored, j);  // cut off by a new sequence
    }
    std::size_t length = j + 2;
    if (s[1] != '_' || s[2] != 'G') {
      return item(InputKind::ignored, length);
    }
    // "ESC _ G i=31;OK ESC \": the terminal showed our test image.
    InputItem graphics = item(InputKind::graphics, length);
    for (std::size_t k = 3; k + 3 <= j; ++k) {
      if (s[k] == ';' && s[k + 1] == 'O' && s[k + 2] == 'K') {
        graphics.shown = true;
      }
    }
    return graphics;
  }
  return limit == kLongestString ? item(InputKind::ignored, limit) : item(InputKind::incomplete, 0);
}

}  // namespace

InputItem decodeInput(const char* bytes, std::size_t size) {
  if (size == 0) {
    return item(InputKind::incomplete, 0);
  }
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  if (s[0] != kEscape) {
    InputItem typed = item(InputKind::byte, 1);
    typed.value = s[0];
    return typed;
  }
  if (size == 1) {
    return item(InputKind::incomplete, 0);
  }
  switch (s[1]) {
    case '[':
      return controlSequence(s, size);
    case '_':
    case 'P':
    case ']':
      return string(s, size);
    case 'O':  // SS3: ESC O and one more byte; the arrows in cursor key mode
      if (size < 3) {
        return item(InputKind::incomplete, 0);
      }
      if (uint32_t letter = arrowLetter(s[2])) {
        InputItem arrow = item(InputKind::key, 3);
        arrow.value = letter;
        return arrow;
      }
      return item(InputKind::ignored, s[2] >= 0x40 && s[2] <= 0x7E ? 3 : 2);
    default:
      break;
  }
  if (s[1] >= 0x20 && s[1] <= 0x7E) {
    return item(InputKind::ignored, 2);  // Alt with a key, in the old encoding
  }
  InputItem escape = item(InputKind::byte, 1);  // the Escape key itself
  escape.value = kEscape;
  return escape;
}
