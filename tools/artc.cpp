// artc: turns the text art of a font or picture (assets/<name>.art) into the
// C++ byte array the program links, and refuses art whose sizes, glyph count
// or guaranteed blank rows and columns are wrong, so such art never builds.
//
//   artc <name>.art <out>.cpp
//
// Array layout (one byte per pixel row of a glyph, bit 7 the leftmost pixel):
//   font:    width, height, first code, then `count` glyphs of `height` bytes
//   picture: width, height, 0 (reserved), then `height` rows of ceil(width/8) bytes
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One blank-row or blank-column directive. It binds the glyphs with codes from `from` to `to`,
// both ends included, apart from those in `except`. parse checks `index` against the font's height
// or width before storing the rule, so the final check can index pixels with it directly.
struct Rule {
  bool row;  // a blank row, else a blank column
  int index;
  int from, to;
  std::set<int> except;
};

struct Glyph {
  int code;
  std::string label;
  std::vector<std::string> rows;
  // The line of the label, so that faults found only after the whole input is read still point at
  // the right glyph.
  int line;
};

// `font` decides which of `glyphs` and `rows` is filled; the other stays empty. A width, height or
// count left at 0 means the key was missing, which parse refuses.
struct Art {
  bool font = false;
  std::string name;
  int width = 0, height = 0, first = 0, count = 0;
  std::vector<Rule> rules;
  std::vector<Glyph> glyphs;      // fonts
  std::vector<std::string> rows;  // pictures
};

// Prefix of every message from fail. main sets it before opening the input, so even "cannot read"
// names the file.
std::string path;

[[noreturn]] void fail(int line, const std::string& message) {
  std::cerr << path << ":" << line << ": " << message << "\n";
  std::exit(1);
}

// Base 0 lets strtol take decimal, hexadecimal and octal: "65" and "0x41" both give 65, "010"
// gives 8. Sizes and row indexes pass through here too, which keeps them within the single byte
// they get in the array.
int parseCode(const std::string& text, int line) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  // The first test catches text without digits, including an empty string, the second trailing
  // characters as in "12x". A number too big for long is clamped by strtol and then fails the
  // upper bound.
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 255) {
    fail(line, "bad character code '" + text + "'");
  }
  return static_cast<int>(value);
}

bool isPixelRow(const std::string& s) {
  return !s.empty() && s.find_first_not_of("#.") == std::string::npos;
}

// Reads in one pass: the declaration, then a font's directives, then labels each followed by their
// pixel rows. A fault visible on a line is reported there; missing rows, missing glyphs and blank
// rules can only be judged after the loop.
Art parse(std::istream& in) {
  Art art;
  std::string text;
  int line = 0;
  bool declared = false;
  while (std::getline(in, text)) {
    ++line;
    // getline removes only the newline, so a file with CRLF endings would otherwise fail at its
    // first pixel row.
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    if (text.empty() || text.rfind("//", 0) == 0) {
      continue;
    }
    if (text.back() == ' ' || text.back() == '\t') {
      fail(line, "trailing white space");
    }
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (!declared) {
      if (word != "font" && word != "picture") {
        fail(line, "expected 'font' or 'picture' first");
      }
      art.font = word == "font";
      words >> art.name;
      std::string key;
      while (words >> key) {
        std::string value;
        if (!(words >> value)) {
          fail(line, "missing value for " + key);
        }
        // parseCode stops at 255, but a font covering every code needs a count of 256. Only this
        // exact spelling is let through; "0x100" is still refused.
        int number = key == "count" && value == "256" ? 256 : parseCode(value, line);
        if (key == "width") {
          art.width = number;
        } else if (key == "height") {
          art.height = number;
        } else if (key == "first" && art.font) {
          art.first = number;
        } else if (key == "count" && art.font) {
          art.count = number;
        } else {
          fail(line, "unknown key " + key);
        }
      }
      if (art.name.empty() || art.width < 1 || art.height < 1) {
        fail(line, "the declaration needs a name, a width and a height");
      }
      // The limit of 8 pixels is what lets emit write each glyph row as one byte. The sum keeps
      // the last code at 255 or below: first 32 allows a count of 224 but not 225.
      if (art.font && (art.width > 8 || art.count < 1 || art.first + art.count > 256)) {
        fail(line, "a font is 1 to 8 pixels wide and covers codes 0 to 255");
      }
      declared = true;
      continue;
    }
    if (art.font && (word == "blank-row" || word == "blank-column")) {
      if (!art.glyphs.empty()) {
        fail(line, "check directives come before the first glyph");
      }
      Rule rule;
      rule.row = word == "blank-row";
      std::string index, range;
      // A missing word leaves its string empty, and parseCode refuses that, so neither needs a
      // test of its own.
      words >> index >> range;
      rule.index = parseCode(index, line);
      if (rule.index >= (rule.row ? art.height : art.width)) {
        fail(line, "no such row or column");
      }
      // "32-126" splits into 32 and 126. Without a dash, substr takes the whole text and the range
      // is that single code.
      std::size_t dash = range.find('-');
      rule.from = parseCode(range.substr(0, dash), line);
      rule.to = dash == std::string::npos ? rule.from : parseCode(range.substr(dash + 1), line);
      std::string except;
      if (words >> except) {
        if (except != "except") {
          fail(line, "expected 'except'");
        }
        std::string code;
        while (words >> code) {
          rule.except.insert(parseCode(code, line));
        }
      }
      art.rules.push_back(rule);
      continue;
    }
    if (art.font && word.rfind("0x", 0) == 0) {
      Glyph glyph;
      glyph.code = parseCode(word, line);
      glyph.line = line;
      // The label is the rest of the line, inner spaces included; a line holding only the code
      // leaves it empty.
      std::getline(words >> std::ws, glyph.label);
      // A backslash ending a line comment would swallow the next line.
      if (!glyph.label.empty() && glyph.label.back() == '\\') {
        glyph.label += " (backslash)";
      }
      // The array stores only the first code, so a glyph's position is its code: with first 32 and
      // three glyphs read, the next must be 35. This refuses gaps, duplicates and swapped glyphs
      // alike.
      int expected = art.first + static_cast<int>(art.glyphs.size());
      if (glyph.code != expected) {
        fail(line, "glyphs must come in code order: expected the glyph of code " +
                       std::to_string(expected));
      }
      if (static_cast<int>(art.glyphs.size()) == art.count) {
        fail(line, "more glyphs than the declared count");
      }
      art.glyphs.push_back(glyph);
      continue;
    }
    // Lines that matched nothing above end up here, so a misspelt directive, or a font directive
    // inside a picture, gets this message too.
    if (!isPixelRow(text)) {
      fail(line, "expected a row of '#' and '.'");
    }
    // The blank check and pack both rely on every stored row being exactly `width` characters
    // long.
    if (static_cast<int>(text.size()) != art.width) {
      fail(line, "a row is " + std::to_string(art.width) + " pixels wide, this one " +
                     std::to_string(text.size()));
    }
    if (art.font) {
      if (art.glyphs.empty()) {
        fail(line, "a pixel row before the first glyph label");
      }
      Glyph& glyph = art.glyphs.back();
      if (static_cast<int>(glyph.rows.size()) == art.height) {
        fail(line, "glyph " + word + " has more than " + std::to_string(art.height) + " rows");
      }
      glyph.rows.push_back(text);
    } else {
      if (static_cast<int>(art.rows.size()) == art.height) {
        fail(line, "more rows than the declared height");
      }
      art.rows.push_back(text);
    }
  }
  if (!declared) {
    fail(line, "empty art");
  }
  if (art.font) {
    if (static_cast<int>(art.glyphs.size()) != art.count) {
      fail(line, "the font declares " + std::to_string(art.count) + " glyphs and draws " +
                     std::to_string(art.glyphs.size()));
    }
    for (const Glyph& glyph : art.glyphs) {
      // Must come before the rules are applied: a column rule reads all `height` rows of the
      // glyph.
      if (static_cast<int>(glyph.rows.size()) != art.height) {
        fail(glyph.line, "the glyph has " + std::to_string(glyph.rows.size()) + " rows, not " +
                             std::to_string(art.height));
      }
      for (const Rule& rule : art.rules) {
        if (glyph.code < rule.from || glyph.code > rule.to || rule.except.count(glyph.code)) {
          continue;
        }
        // A row rule walks across the width, a column rule down the height, each with the other
        // coordinate fixed at `index`.
        for (int k = 0; k < (rule.row ? art.width : art.height); ++k) {
          char pixel = rule.row ? glyph.rows[rule.index][k] : glyph.rows[k][rule.index];
          if (pixel != '.') {
            fail(glyph.line, std::string("the glyph must leave ") +
                                 (rule.row ? "row " : "column ") + std::to_string(rule.index) +
                                 " blank");
          }
        }
      }
    }
  } else if (static_cast<int>(art.rows.size()) != art.height) {
    fail(line, "the picture declares " + std::to_string(art.height) + " rows and draws " +
                   std::to_string(art.rows.size()));
  }
  return art;
}

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Packs one row of '#' and '.' into bytes, bit 7 leftmost; spare bits are 0.
std::vector<unsigned> pack(const std::string& row) {
  // Rounds up to whole bytes: 12 pixels take 2 bytes, the last 4 bits staying 0.
  std::vector<unsigned> bytes((row.size() + 7) / 8, 0);
  for (std::size_t x = 0; x < row.size(); ++x) {
    if (row[x] == '#') {
      // Pixel 10, for example, sets 0x80 >> 2 = 0x20 in byte 1.
      bytes[x / 8] |= 0x80u >> (x % 8);
    }
  }
  return bytes;
}

void emit(const Art& art, std::ostream& out, const std::string& source) {
  // Starts at the three header bytes and grows with each pixel byte written: 224 glyphs of 6 rows
  // give 3 + 1344 = 1347. The static_assert written at the end compares this with the array's
  // size, so a mismatch stops the build.
  std::size_t length = 3;
  out << "// Generated by artc from " << source << "; edit the art, not this file.\n";
  out << "#include \"assets/" << art.name << ".h\"\n\n";
  out << "const unsigned char " << art.name << "[] = {\n";
  if (art.font) {
    out << "    " << art.width << ", " << art.height << ", " << art.first
        << ",  // glyph width, glyph height, first code\n";
    for (const Glyph& glyph : art.glyphs) {
      out << "    // " << hex(static_cast<unsigned>(glyph.code)) << " " << glyph.label << "\n";
      for (const std::string& row : glyph.rows) {
        out << "    " << hex(pack(row)[0]) << ",  // " << row << "\n";
        ++length;
      }
    }
  } else {
    out << "    " << art.width << ", " << art.height << ", 0,  // width, height, reserved\n";
    for (const std::string& row : art.rows) {
      out << "   ";
      for (unsigned byte : pack(row)) {
        out << " " << hex(byte) << ",";
        ++length;
      }
      out << "\n";
    }
  }
  out << "};\n\n";
  out << "static_assert(sizeof " << art.name << " == " << length << ", \"" << art.name
      << ": the header's length does not match the art\");\n";
}

}  // namespace

int main(int argc, char** argv) {
  Art art;
  std::string source;
  std::string output;
  if (argc == 3) {
    path = argv[1];
    output = argv[2];
    std::ifstream in(path);
    if (!in) {
      fail(0, "cannot read");
    }
    art = parse(in);
    // Keeps the path from its last "assets/" on, so the generated comment is the same wherever the
    // tree lies: "src/assets/icon.art" becomes "assets/icon.art". Without that part the whole path
    // is used.
    source = path.substr(path.rfind("assets/") == std::string::npos ? 0 : path.rfind("assets/"));
  } else {
    std::cerr << "usage: artc <name>.art <out>.cpp\n";
    return 2;
  }
  // Opened only once parse has returned. fail exits before this point, so refused art leaves an
  // existing output file as it was.
  std::ofstream out(output);
  emit(art, out, source);
  // If the output could not be opened, the writes in emit do nothing and the stream tests false
  // here, giving status 1.
  return out ? 0 : 1;
}
