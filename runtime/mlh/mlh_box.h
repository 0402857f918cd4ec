// The message boxes inside the message line handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veq/mlh.h"

struct MLH_BOX {
  uint32_t attr = 0;
  uint32_t icon = 0;   // 0x08 error, 0x10 warning, 0x02 question, else information
  std::string text;    // the box's own copy
  std::vector<std::string> lines;
  int16_t col = 0, row = 0, width = 0, height = 0;
  int16_t lineCount = 0;
  VTH_LS *ls = nullptr;      // the box's list window, null when none could be made
  VTH_LS *window = nullptr;  // its window once shown
  SKH_BAR *bar = nullptr;    // push buttons while acknowledged
  int16_t ackCount = 0;      // acknowledgements running on the box
};

namespace mlh {
// The boxes, newest first.
std::vector<std::unique_ptr<MLH_BOX>> &boxes();
MLH_BOX *newest();
// Splits the box's text into its lines.
void format(MLH_BOX &box);
}  // namespace mlh
