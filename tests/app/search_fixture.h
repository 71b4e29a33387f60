#pragma once
// `kelvarn search` in the test process on the synthetic race.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search_command.h"
#include "app/search_options.h"
#include "machine/machine.h"
#include "run_fixture.h"
#include "support/synthetic_race.h"

namespace kelvarn::app {

class SearchFixture : public RunFixture {
 protected:
  // Runs search with the words, the save file missing, capturing both output streams.
  int search(std::vector<std::string> words, const test::SyntheticRaceOptions& race = {}) {
    const SyntheticDisc& d = synthetic_disc();
    if (!d.disc || !d.files) return -1;
    words.insert(words.end(), {"--saveram", (temp / "no-saveram.bin").string()});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = search_command(*d.disc, *d.files, words, "unused", test::synthetic_race(race));
    stderr_text = testing::internal::GetCapturedStderr();
    stdout_text = testing::internal::GetCapturedStdout();
    return code;
  }
  // The lines of a text that begin with the prefix.
  static std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.starts_with(prefix)) found.push_back(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return found;
  }
};

}  // namespace kelvarn::app
