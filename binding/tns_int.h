// Name service internals shared by the tns_ modules.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tnsi {

// Longest line the look-ups read; the rest of a longer line is ignored.
inline constexpr std::size_t kLineMax = 200;

// The lines of a file of the system's path (mapped), each cut to kLineMax
// characters, without line ends; nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> readLines(const char *systemPath);
// The cleaned fields of a nodes line: quotes removed, characters of code 32
// and below removed outside quotes, split at ':' outside quotes. Variables
// are not yet replaced (see expand).
std::vector<std::string> fields(const std::string &line);
// Replaces "${NAME}" in a value by the variable's value.
std::string expand(const std::string &value);
// The node name of a line: its first cleaned field.
std::string nodeOf(const std::string &line);

}  // namespace tnsi
