// Inside the buffer files: the two lists of buffers of the process and the
// file names.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "veq/buffile.h"
#include "veq/dllkit.h"

namespace buffile {

struct field {
  std::string fid, value;
};

struct buffer {
  std::string name;
  std::vector<field> fields;                    // in the order first written
  std::unordered_map<std::string, std::size_t> at;  // fid -> place in fields
};

// The input list (loaded files) and the output list (buffers to save).
struct lists {
  std::vector<buffer> in, out;
};

lists &state();

// "<TMP>\<letter><pid>.<n>", a path of the system.
std::string file_name(char letter, unsigned n);

}  // namespace buffile
