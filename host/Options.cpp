/*
 * Turns the command line and NO_COLOR into the global hostOptions, then opens what those options
 * ask for. parseOptions opens nothing and never exits: it fills the struct it is given and returns
 * a verdict, and TVoptions acts on it by printing, exiting or going on. After a run verdict the
 * order is window fit, kitty check, replay file, sound device, record file. The record file comes
 * last, so that a refusal before it leaves no new empty file behind. Refusals end with status 2,
 * help and version with status 0.
 */
#include "host/Options.h"

#include "host/screen/GraphicsEncoder.h"
#include "host/sound/Sound.h"
#include "host/WindowFit.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds its defaults until TVoptions runs. With --record, recordFd is then an open descriptor that
// stays open past TVoptions.
HostOptions hostOptions;

namespace {

struct Named {
  const char* name;
  Presentation presentation;
};

// Classic has no row, so it cannot be asked for by name; it is what remains without -b. A new row
// also needs its name in kUsage and in the refusal text of parseOptions.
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
  // The match is exact, case included: "Half" does not find "half". The pointer returned leads
  // into the table itself, so it stays valid as long as the table does.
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
    "  -k, --keys=MODE     how keys are read with -b; MODE is one of\n"
    "                        auto      held: through the kitty keyboard protocol where\n"
    "                                  the terminal speaks it, else through the X server\n"
    "                                  DISPLAY names, else by joining a key's repeats\n"
    "                        typed     one typed key a frame, as without -b\n"
    "                        held      as auto, but refused where neither the protocol\n"
    "                                  nor an X server is there\n"
    "      --record=FILE   write this run's keys to FILE, a new file\n"
    "      --replay=FILE   play the keys in FILE back, then hand over to the keyboard\n"
    "      --sound         play the game's tones on the sound device (ALSA's default)\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Keys: space starts the level, w a s d steer (up, left, down, right), q quits.\n"
    "With -b (and in a window too small without it) the arrow keys steer as w a s d\n"
    "do, caps lock changes nothing, and Ctrl-L redraws the screen. NO_COLOR set and\n"
    "not empty turns the colours off.\n";

#ifndef ASTEROIDES_VERSION
// Has to be a string literal, because kVersion joins it to its neighbours at compile time.
#define ASTEROIDES_VERSION "unknown"
#endif
constexpr char kVersion[] = "asteroides " ASTEROIDES_VERSION "\n";

// Codes for options without a short letter. They start at 256, above any character code, so
// kReplay (257) cannot be mistaken for a letter or for the ':' and '?' that getopt_long returns.
enum LongOnly : int { kRecord = 256, kReplay, kVersionOption, kSound };

// With a null flag field getopt_long returns the last field, so --blitter and -b reach the same
// case. The row of zeros ends the table and has to stay last.
constexpr struct option kLongOptions[] = {
    {"blitter", required_argument, nullptr, 'b'},
    {"keys", required_argument, nullptr, 'k'},
    {"record", required_argument, nullptr, kRecord},
    {"replay", required_argument, nullptr, kReplay},
    {"sound", no_argument, nullptr, kSound},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void refuse(const std::string& message) {
  TVsoundEnd();  // a device opened before the refusal is closed
  std::string line = "asteroides: " + message + " (see asteroides --help)\n";
  std::fputs(line.c_str(), stderr);
  std::exit(2);
}

// Whole files only: a recording is a byte a frame, so even hours of play are
// small. Anything beyond this is not a recording.
constexpr std::size_t kLargestReplay = 64u << 20;

// Appends to bytes, so the caller passes an empty string. On false, why holds the reason and bytes
// may hold part of the file.
bool readWhole(const char* path, std::string& bytes, std::string& why) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      // The reason is taken before close, which may change errno.
      why = std::strerror(errno);
      close(fd);
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Checked after each piece, so memory use passes the limit of 67108864 bytes by at most one
    // buffer, and an endless input such as a device is given up too.
    if (bytes.size() > kLargestReplay) {
      why = "too large for a recording";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

}  // namespace

const char* usageText() {
  return kUsage;
}

// On refuse, message holds the reason and options may be half filled; the other verdicts leave
// message alone.
OptionsVerdict parseOptions(int argc,
                            char** argv,
                            const char* noColor,
                            HostOptions& options,
                            std::string& message) {
  options = HostOptions{};
  // An empty NO_COLOR counts as unset and keeps the colours.
  options.colour = noColor == nullptr || noColor[0] == '\0';
  bool help = false;
  bool version = false;
  // getopt_long keeps its place in globals: start afresh, and keep its own
  // messages off (ours name the problem and point at --help).
  optind = 0;
  opterr = 0;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' rather than '?', so that it gets a
    // message of its own.
    int code = getopt_long(argc, argv, ":b:k:h", kLongOptions, nullptr);
    if (code == -1) {
      break;
    }
    switch (code) {
      case 'b': {
        const Named* found = lookUp(kBlitters, optarg);
        if (found == nullptr) {
          message = std::string("unknown blitter '") + optarg +
                    "'; the blitters are half, quadrant, sextant, braille, sixel, kitty and auto";
          return OptionsVerdict::refuse;
        }
        options.presentation = found->presentation;
        break;
      }
      case 'k': {
        const NamedKeys* found = lookUp(kKeyModes, optarg);
        if (found == nullptr) {
          message =
              std::string("unknown keys mode '") + optarg + "'; the modes are auto, typed and held";
          return OptionsVerdict::refuse;
        }
        options.keys = found->keys;
        // Tells a typed -k auto from the default, which matters below when there is no -b.
        options.keysGiven = true;
        break;
      }
      case kRecord:
        options.recordPath = optarg;
        break;
      case kReplay:
        options.replayPath = optarg;
        break;
      case kSound:
        options.sound = true;
        break;
      case 'h':
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case ':': {
        // An argument can be missing only when the option is the last word, and optind has already
        // moved past it.
        const char* name = argv[optind - 1];
        message = std::string("option '") + name + "' needs an argument";
        return OptionsVerdict::refuse;
      }
      default: {
        const char* name = argv[optind - 1];
        // For an unknown short option optopt holds its letter, which matters in a cluster: -hx
        // names 'x', not the whole word. An unknown long option leaves it 0, and the word is
        // quoted as typed.
        if (optopt != 0) {
          message = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
        } else {
          message = std::string("unknown option '") + name + "'";
        }
        return OptionsVerdict::refuse;
      }
    }
  }
  // Scanning ends with optind at the first word that is no option, so in "asteroides foo" it is 1
  // and foo is refused.
  if (optind < argc) {
    message = std::string("unexpected argument '") + argv[optind] + "'";
    return OptionsVerdict::refuse;
  }
  if (options.presentation == Presentation::classic) {
    // The classic output asks the terminal nothing, so it cannot know of
    // held keys.
    if (options.keysGiven && options.keys != KeysMode::typed) {
      message = "--keys=held and --keys=auto need -b";
      return OptionsVerdict::refuse;
    }
    // Reached with no -k or with -k typed; both end as typed.
    options.keys = KeysMode::typed;
  }
  // The paths are compared as text. Another spelling of the same file, such as ./a for a, passes
  // here but fails in TVoptions, where O_EXCL refuses a file that exists.
  if (!options.recordPath.empty() && options.recordPath == options.replayPath) {
    message = "cannot record into the file being replayed";
    return OptionsVerdict::refuse;
  }
  // Looked at only after the whole line has been accepted: --help beside a bad option is still
  // refused, and --help wins over --version.
  if (help) {
    return OptionsVerdict::help;
  }
  if (version) {
    return OptionsVerdict::version;
  }
  return OptionsVerdict::run;
}

void TVoptions(int argc, char** argv) {
  std::string message;
  switch (parseOptions(argc, argv, std::getenv("NO_COLOR"), hostOptions, message)) {
    case OptionsVerdict::help:
      std::fputs(kUsage, stdout);
      std::exit(0);
    case OptionsVerdict::version:
      std::fputs(kVersion, stdout);
      std::exit(0);
    case OptionsVerdict::refuse:
      refuse(message);
    case OptionsVerdict::run:
      break;
  }
  uint16_t columns = 0, lines = 0;
  outputWindow(columns, lines);
  // Comes before the kitty check, which has to judge the presentation that stands after the fit.
  fitToWindow(hostOptions, columns, lines);
  if (hostOptions.presentation == Presentation::kitty && !kittyAvailable()) {
    std::fputs("asteroides: -b kitty needs zlib or libpng, and this build has neither\n", stderr);
    std::exit(2);
  }
  if (!hostOptions.replayPath.empty()) {
    std::string why;
    // Read in full before the sound device is opened and the record file made, so a bad replay
    // file leaves neither behind.
    if (!readWhole(hostOptions.replayPath.c_str(), hostOptions.replayKeys, why)) {
      refuse("cannot read '" + hostOptions.replayPath + "': " + why);
    }
  }
  if (hostOptions.sound) {
    std::string why;
    if (!TVsoundOpen(why)) {
      std::fputs(("asteroides: " + why + "\n").c_str(), stderr);
      std::exit(2);
    }
  }
  if (!hostOptions.recordPath.empty()) {
    // A new file only: an earlier recording is never overwritten.
    int fd = open(hostOptions.recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      refuse("cannot create '" + hostOptions.recordPath + "': " + std::strerror(errno));
    }
    hostOptions.recordFd = fd;
  }
}
