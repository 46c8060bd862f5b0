// What the tests hand to the programs they start: an environment and the
// null-ended pointer arrays that exec takes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

// Our environment with `extra` ("NAME=value") added, replacing same names.
// NO_COLOR is left out unless asked for, so that what a program shows does
// not depend on the shell the tests run from; DISPLAY and WAYLAND_DISPLAY
// too, so that no program sees the desktop the tests run on (its X server
// would hold the keys).
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string e = *entry;
    if (name(e) != "NO_COLOR" && name(e) != "DISPLAY" && name(e) != "WAYLAND_DISPLAY" &&
        std::none_of(extra.begin(), extra.end(),
                     [&](const std::string& x) { return name(x) == name(e); })) {
      result.push_back(e);
    }
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// Pointers into `strings`, ended by a null one; valid while `strings` is.
inline std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) {
    result.push_back(s.data());
  }
  result.push_back(nullptr);
  return result;
}
