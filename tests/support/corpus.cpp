/*
 * Builds sorted lists of fuzz corpus files, split by whether the name starts with "open-".
 */
#include "corpus.h"

#include <algorithm>
#include <string>

namespace fs = std::filesystem;

namespace tarnwick::test {

// Three parent steps lead from tests/support/corpus.cpp to the source root, so the working
// directory does not matter.
fs::path fuzzDirectory() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz"; }

std::vector<fs::path> corpus(const char* directory, bool open) {
  std::vector<fs::path> files;
  std::error_code ignored;
  // With the error code, a folder that cannot be opened gives an empty list.
  for (const auto& entry : fs::directory_iterator(fuzzDirectory() / directory, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.starts_with(".")) continue;
    if (name.starts_with("open-") == open) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tarnwick::test
