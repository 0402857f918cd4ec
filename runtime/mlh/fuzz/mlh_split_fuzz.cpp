// Message texts from random bytes through the message box's line split:
// at most 30 lines of at most 32 characters and a last "..." when text is
// left; the lines, joined with the breaks they took out, give the text's
// beginning back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../mlh_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MLH_BOX box;
  box.text.assign(reinterpret_cast<const char *>(data), size);
  const size_t nul = box.text.find('\0');
  if (nul != std::string::npos) box.text.resize(nul);  // the text ends at its NUL
  mlh::format(box);
  if (box.text.empty()) {
    if (box.lineCount != 1 || !box.lines.empty()) std::abort();
    return 0;
  }
  if (box.lines.empty() || box.lines.size() > 31 || box.lineCount != static_cast<int16_t>(box.lines.size()))
    std::abort();
  size_t at = 0;
  for (size_t i = 0; i < box.lines.size(); ++i) {
    const std::string &l = box.lines[i];
    if (l.size() > 32) std::abort();
    if (i == 30) {
      if (l != "..." || at >= box.text.size()) std::abort();
      break;
    }
    if (box.text.compare(at, l.size(), l) != 0) std::abort();
    at += l.size();
    // What ended the line: a newline or a blank taken out, or a hard break.
    if (at < box.text.size() && (box.text[at] == '\n' || box.text[at] == ' ') && l.size() <= 32) ++at;
  }
  if (box.lines.size() <= 30 && at < box.text.size()) std::abort();
  return 0;
}
