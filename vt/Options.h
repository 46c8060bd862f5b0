// The command line. With no option the program presents frames exactly as
// the game always did; everything the options add is opt-in.
#pragma once

#include <cstdint>
#include <string>

// How frames reach the terminal.
enum class Presentation : uint8_t {
  classic,  // no option: half blocks in reverse video, the whole frame every time
  half,     // the cell blitters: only the cells that changed, white on black
  quadrant,
  sextant,
  braille,
  sixel,  // real pixels
  kitty,
  automatic  // chosen at start from what the terminal answers and the window fits
};

// How keys are read with -b. Without it, -k auto and -k held run as -b auto,
// and keys are typed.
enum class KeysMode : uint8_t {
  automatic,  // held keys when the terminal reports them, typed otherwise
  typed,      // a byte a frame, as the terminal types them
  held,       // press and release events, read every frame; refused where not reported
};

struct HostOptions {
  Presentation presentation = Presentation::classic;
  KeysMode keys = KeysMode::automatic;  // typed in the classic output
  bool keysGiven = false;               // -k was on the command line
  bool colour = true;                   // false when NO_COLOR is set and not empty
  std::string recordPath;               // --record: a new file to write the keys to
  std::string replayPath;               // --replay: keys to play back
  bool sound = false;                   // --sound: the tones on the sound device
  bool records = true;                  // false with --no-records: none read or written
  int recordFd = -1;                    // the record file, open for writing (TVoptions)
  std::string replayKeys;               // the replay file's bytes, read whole (TVoptions)
};

enum class OptionsVerdict : uint8_t { run, help, version, records, refuse };

// Reads the command line and the environment (NO_COLOR). On `refuse`,
// `message` holds one line naming the problem.
OptionsVerdict parseOptions(int argc,
                            char** argv,
                            const char* noColor,
                            HostOptions& options,
                            std::string& message);

// The usage text of --help.
const char* usageText();

// What the program was started with; read by the terminal host.
extern HostOptions hostOptions;

// What every host does first with the command line, into `hostOptions`:
// prints the help, the version or the record (--records, TVshowRecords)
// and exits, or refuses a bad argument in
// one line on standard error with status 2, never touching the terminal.
// Without -b, -k auto and -k held run as -b auto, and so does the bare
// command in a window of `columns` x `lines` (0 x 0: not known) too small
// for the classic output (WindowFit.h). Then reads the replay file, refused
// the same way when it cannot be read. The host then opens the sound device
// and creates the record file, in that order.
void TVoptionsRead(int argc, char** argv, uint16_t columns, uint16_t lines);

// One line on standard error naming the problem and pointing at --help, then
// the end with status 2.
[[noreturn]] void TVoptionsRefuse(const std::string& message);

// Reads a whole file (a recording: at most 64 MB) in binary mode; false, with
// the reason in `why`, when it cannot.
bool readWholeFile(const char* path, std::string& bytes, std::string& why);

// Each host's own: TVoptionsRead, with the window of standard output, then
// the sound device opened with --sound (a device that cannot be opened is
// refused in one line with status 2) and the record file created, a new file
// only (refused as TVoptionsRefuse does when it cannot be).
void TVoptions(int argc, char** argv);

// Each host's own: --records, the record shown on standard output; the
// program's exit status.
int TVshowRecords();
