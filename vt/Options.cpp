#include "vt/Options.h"

#include "vt/GraphicsEncoder.h"
#include "vt/WindowFit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

HostOptions hostOptions;

namespace {

struct Named {
  const char* name;
  Presentation presentation;
};

constexpr Named kBlitters[] = {
    {"half", Presentation::half},       {"quadrant", Presentation::quadrant},
    {"sextant", Presentation::sextant}, {"braille", Presentation::braille},
    {"sixel", Presentation::sixel},     {"kitty", Presentation::kitty},
    {"auto", Presentation::automatic},
};

struct NamedKeys {
  const char* name;
  KeysMode keys;
};

constexpr NamedKeys kKeyModes[] = {
    {"auto", KeysMode::automatic},
    {"typed", KeysMode::typed},
    {"held", KeysMode::held},
};

// The entry of a table of named settings with this name, or null.
template <typename Entry, std::size_t count>
const Entry* lookUp(const Entry (&table)[count], const char* name) {
  for (const Entry& entry : table) {
    if (std::strcmp(name, entry.name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

constexpr char kUsage[] =
    "Usage: asteroides [OPTION]...\n"
    "Steer a small ship past the asteroids, in the terminal.\n"
    "\n"
    "  -b, --blitter=NAME  how the 128 x 96 picture is drawn; NAME is one of\n"
    "                        half      half blocks, 128 x 48 cells\n"
    "                        quadrant  quadrant blocks, 64 x 48 cells\n"
    "                        sextant   sextants, 64 x 32 cells\n"
    "                        braille   braille dots, 64 x 24 cells\n"
    "                        sixel     sixel graphics, real pixels at a whole scale\n"
    "                        kitty     kitty graphics protocol, scaled to the window\n"
    "                        auto      the best the terminal shows and the window fits\n"
    "                      Without -b: half blocks in reverse video (128 x 49 cells),\n"
    "                      the picture the game always had; in a smaller window,\n"
    "                      as -b auto, so that the bare command fits any window.\n"
    "  -k, --keys=MODE     how keys are read; MODE is one of\n"
    "                        auto      held: through the kitty keyboard protocol where\n"
    "                                  the terminal speaks it, else through the X server\n"
    "                                  DISPLAY names, else by joining a key's repeats\n"
    "                        typed     one typed key a frame, as without -b\n"
    "                        held      as auto, but refused where neither the protocol\n"
    "                                  nor an X server is there\n"
    "                      Without -b, auto and held run as -b auto, in any window.\n"
    "      --record=FILE   write this run's keys to FILE, a new file\n"
    "      --replay=FILE   play the keys in FILE back, then hand over to the keyboard\n"
    "      --sound         play the game's tones on the default sound device\n"
    "      --records       show the record (the best level reached) and exit\n"
    "      --no-records    play without reading or keeping the record\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Keys: space starts the level, w a s d steer (up, left, down, right), q quits.\n"
    "With -b (and wherever the game runs as -b auto without it) the arrow keys steer\n"
    "as w a s d do, caps lock changes nothing, and Ctrl-L redraws the screen.\n"
    "NO_COLOR set and not empty turns the colours off.\n"
    "\n"
    "A run that ends with q after reaching a level no run has reached before is the\n"
    "record: kept in $XDG_STATE_HOME/asteroides/ (~/.local/state/asteroides/ where\n"
    "XDG_STATE_HOME is unset; on Windows, in %LOCALAPPDATA%\\asteroides\\) with its\n"
    "keys up to that level, in record.keys, which asteroides --replay plays back.\n"
    "Runs played back set none until the keys take over.\n";

#ifndef ASTEROIDES_VERSION
#define ASTEROIDES_VERSION "unknown"
#endif
constexpr char kVersion[] = "asteroides " ASTEROIDES_VERSION "\n";

enum LongOnly : int { kRecord = 256, kReplay, kVersionOption, kSound, kRecords, kNoRecords };

// The options, each by its long name and its letter (0: none), and the value
// it takes, named as the usage text names it (null: it takes none).
struct KnownOption {
  const char* name;
  char letter;
  const char* value;
  int code;
};

constexpr KnownOption kOptions[] = {
    {"blitter", 'b', "NAME", 'b'},           {"keys", 'k', "MODE", 'k'},
    {"record", 0, "FILE", kRecord},          {"replay", 0, "FILE", kReplay},
    {"sound", 0, nullptr, kSound},           {"records", 0, nullptr, kRecords},
    {"no-records", 0, nullptr, kNoRecords},  {"help", 'h', nullptr, 'h'},
    {"version", 0, nullptr, kVersionOption},
};

// The long option that `name` stands for: its whole name, or the start of
// exactly one. Null when none; `candidates` then lists those it could be.
const KnownOption* longOption(std::string_view name, std::vector<const KnownOption*>& candidates) {
  candidates.clear();
  for (const KnownOption& known : kOptions) {
    if (name == known.name) {
      return &known;
    }
    if (!name.empty() && std::string_view(known.name).substr(0, name.size()) == name) {
      candidates.push_back(&known);
    }
  }
  return candidates.size() == 1 ? candidates.front() : nullptr;
}

const KnownOption* shortOption(char letter) {
  for (const KnownOption& known : kOptions) {
    if (known.letter != 0 && known.letter == letter) {
      return &known;
    }
  }
  return nullptr;
}

// "--record or --replay", "--a, --b or --c".
std::string alternatives(const std::vector<const KnownOption*>& options) {
  std::string text;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) {
      text += i + 1 == options.size() ? " or " : ", ";
    }
    text += std::string("--") + options[i]->name;
  }
  return text;
}

// Bytes that a terminal would take as control characters, shown as \xNN
// instead, so that a refusal naming what was typed never drives the terminal.
std::string printable(const std::string& text) {
  std::string shown;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

const char* usageText() {
  return kUsage;
}

namespace {

// Sets what one option, typed as `typed`, asks for; false, with `message`,
// for a value that names nothing.
bool take(int code,
          const std::string& typed,
          const char* value,
          HostOptions& options,
          bool& help,
          bool& version,
          bool& records,
          std::string& message) {
  switch (code) {
    case 'b': {
      const Named* found = lookUp(kBlitters, value);
      if (found == nullptr) {
        message = std::string("unknown blitter '") + value +
                  "'; the blitters are half, quadrant, sextant, braille, sixel, kitty and auto";
        return false;
      }
      options.presentation = found->presentation;
      return true;
    }
    case 'k': {
      const NamedKeys* found = lookUp(kKeyModes, value);
      if (found == nullptr) {
        message =
            std::string("unknown keys mode '") + value + "'; the modes are auto, typed and held";
        return false;
      }
      options.keys = found->keys;
      options.keysGiven = true;
      return true;
    }
    case kRecord:
    case kReplay:
      // An empty name would read as no file at all.
      if (value[0] == '\0') {
        message = "option '" + typed + "' needs a FILE";
        return false;
      }
      (code == kRecord ? options.recordPath : options.replayPath) = value;
      return true;
    case kSound:
      options.sound = true;
      return true;
    case kRecords:
      records = true;
      return true;
    case kNoRecords:
      options.records = false;
      return true;
    case 'h':
      help = true;
      return true;
    default:
      version = true;
      return true;
  }
}

}  // namespace

// The command line as GNU programs read it: options and other arguments in
// any order, up to "--"; long options by any unambiguous start of their
// name, their value after "=" or as the next argument; short ones alone or
// run together ("-hbhalf"), a value the rest of the argument or the next.
// Every problem names the option as it was typed.
OptionsVerdict parseOptions(int argc,
                            char** argv,
                            const char* noColor,
                            HostOptions& options,
                            std::string& message) {
  options = HostOptions{};
  options.colour = noColor == nullptr || noColor[0] == '\0';
  bool help = false;
  bool version = false;
  bool records = false;         // --records
  const char* stray = nullptr;  // the first argument that is no option
  std::vector<const KnownOption*> candidates;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      if (stray == nullptr && i + 1 < argc) {
        stray = argv[i + 1];
      }
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') {
      if (stray == nullptr) {
        stray = argv[i];
      }
      continue;
    }
    if (argument[1] == '-') {
      std::size_t equals = argument.find('=');
      std::string typed = argument.substr(0, equals);
      const KnownOption* known = longOption(std::string_view(typed).substr(2), candidates);
      if (known == nullptr) {
        message = candidates.empty()
                      ? "unknown option '" + (typed == "--" ? argument : typed) + "'"
                      : "option '" + typed + "' is ambiguous: " + alternatives(candidates);
        return OptionsVerdict::refuse;
      }
      const char* value = nullptr;
      if (known->value == nullptr) {
        if (equals != std::string::npos) {
          message = "option '" + typed + "' takes no value";
          return OptionsVerdict::refuse;
        }
      } else if (equals != std::string::npos) {
        value = argv[i] + equals + 1;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        message = "option '" + typed + "' needs a " + known->value;
        return OptionsVerdict::refuse;
      }
      if (!take(known->code, typed, value, options, help, version, records, message)) {
        return OptionsVerdict::refuse;
      }
      continue;
    }
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const KnownOption* known = shortOption(argument[at]);
      if (known == nullptr) {
        // A letter beyond ASCII is all of its UTF-8 bytes.
        std::size_t length = 1;
        if ((static_cast<unsigned char>(argument[at]) & 0xC0) == 0xC0) {
          while (at + length < argument.size() &&
                 (static_cast<unsigned char>(argument[at + length]) & 0xC0) == 0x80) {
            ++length;
          }
        }
        message = "unknown option '-" + argument.substr(at, length) + "'";
        return OptionsVerdict::refuse;
      }
      const std::string typed = std::string("-") + known->letter;
      const char* value = nullptr;
      if (known->value != nullptr) {
        if (at + 1 < argument.size()) {
          value = argv[i] + at + 1;
        } else if (i + 1 < argc) {
          value = argv[++i];
        } else {
          message = "option '" + typed + "' needs a " + known->value;
          return OptionsVerdict::refuse;
        }
      }
      if (!take(known->code, typed, value, options, help, version, records, message)) {
        return OptionsVerdict::refuse;
      }
      if (value != nullptr) {
        break;
      }
    }
  }
  if (stray != nullptr) {
    message = std::string("unexpected argument '") + stray + "'";
    return OptionsVerdict::refuse;
  }
  if (options.presentation == Presentation::classic) {
    if (options.keysGiven && options.keys != KeysMode::typed) {
      // Held keys are found by asking the terminal, which the classic output
      // never does: asking for them asks for the picture that can.
      options.presentation = Presentation::automatic;
    } else {
      options.keys = KeysMode::typed;
    }
  }
  if (!options.recordPath.empty() && options.recordPath == options.replayPath) {
    message = "cannot record into the file being replayed";
    return OptionsVerdict::refuse;
  }
  if (help) {
    return OptionsVerdict::help;
  }
  if (version) {
    return OptionsVerdict::version;
  }
  if (records) {
    return OptionsVerdict::records;
  }
  return OptionsVerdict::run;
}

void TVoptionsRead(int argc, char** argv, uint16_t columns, uint16_t lines) {
  std::string message;
  switch (parseOptions(argc, argv, std::getenv("NO_COLOR"), hostOptions, message)) {
    case OptionsVerdict::help:
      std::fputs(kUsage, stdout);
      std::exit(0);
    case OptionsVerdict::version:
      std::fputs(kVersion, stdout);
      std::exit(0);
    case OptionsVerdict::records:
      std::exit(TVshowRecords());
    case OptionsVerdict::refuse:
      TVoptionsRefuse(message);
    case OptionsVerdict::run:
      break;
  }
  fitToWindow(hostOptions, columns, lines);
  if (hostOptions.presentation == Presentation::kitty && !kittyAvailable()) {
    std::fputs("asteroides: -b kitty needs zlib or libpng, and this build has neither\n", stderr);
    std::exit(2);
  }
  if (!hostOptions.replayPath.empty()) {
    std::string why;
    if (!readWholeFile(hostOptions.replayPath.c_str(), hostOptions.replayKeys, why)) {
      TVoptionsRefuse("cannot read '" + hostOptions.replayPath + "': " + why);
    }
  }
}

void TVoptionsRefuse(const std::string& message) {
  std::string line = "asteroides: " + printable(message) + " (see asteroides --help)\n";
  std::fputs(line.c_str(), stderr);
  std::exit(2);
}

// Whole files only: a recording is a byte a frame, so even hours of play are
// small. Anything beyond this is not a recording.
constexpr std::size_t kLargestReplay = 64u << 20;

bool readWholeFile(const char* path, std::string& bytes, std::string& why) {
  // Binary: Windows' C library would otherwise turn CR LF into LF and stop
  // at a Ctrl-Z.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  for (;;) {
    std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, n);
    if (bytes.size() > kLargestReplay) {
      why = "too large for a recording";
      std::fclose(file);
      return false;
    }
    if (n < sizeof buffer) {
      break;
    }
  }
  if (std::ferror(file)) {
    why = std::strerror(errno);
    std::fclose(file);
    return false;
  }
  std::fclose(file);
  return true;
}
