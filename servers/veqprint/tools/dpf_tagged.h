// Page descriptions and models from tagged text, for dpfdoc, the sample and
// the tests: one item a line.
//   <name nid>        opens a named constructor (nid 0 when left out)
//   </name>           closes it
//   <name nid>text    a named text item; "\n" is a line feed, "\\" a
//                     backslash and "\xHH" any byte
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veq::tdp {

// The items of the text as bytes; false with a message in error.
bool dpf_tagged(const std::string &text, std::vector<uint8_t> &out, std::string &error);

}  // namespace veq::tdp
