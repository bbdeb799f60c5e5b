// The fuzzer's corpus folders under fuzz/, as the replay tests read them.
#pragma once

#include <filesystem>
#include <vector>

namespace tarnwick::test {

// The fuzz/ folder of the source tree.
[[nodiscard]] std::filesystem::path fuzzDirectory();

// The files of one corpus folder of fuzz/, by name; with `open` the unfixed ones (named
// "open-..."), else the rest. Hidden files are left out.
[[nodiscard]] std::vector<std::filesystem::path> corpus(const char* directory, bool open = false);

}  // namespace tarnwick::test
