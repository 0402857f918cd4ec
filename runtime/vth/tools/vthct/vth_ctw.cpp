// Test writer of key conversion table objects (vth_ctw.h).
#include "vth_ctw.h"

#include <sstream>

#include "veq/cts.h"

bool vth_ctwrite(const std::string &keyList, std::vector<uint8_t> &object, std::string &error) {
  // The server's parser ends at the first empty line and knows no
  // comments: only the definitions are handed to it.
  std::istringstream in(keyList);
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    lines += line.substr(first) + "\n";
  }
  CTS_TREE tree;
  error.clear();
  cts_parse(lines.c_str(), tree, error);
  if (!error.empty()) {
    error = "lines that do not parse:\n" + error;
    return false;
  }
  if (tree.tooBig || cts_pack(tree, object) != 0) {
    error = "the table does not fit an object";
    return false;
  }
  return true;
}
