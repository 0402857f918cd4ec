// Fuzz target: the lexical layer of the element description language over
// arbitrary text, as a description from dialogue data may hold it
// (unbalanced quotes, a trailing '^' or backslash, huge lines, "RGB("
// without ')'). Every line is split at the name and attribute delimiters
// and every entry read as a number, yes/no value, delimiter and colour;
// nothing may be written past the part arrays.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ged_lex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char lineDelim = '\n';
  std::string work;
  int n = gedSkipWhiteSpace(reinterpret_cast<const char *>(data), size, lineDelim, work);
  if (n < 1 || static_cast<size_t>(n) > work.size() + 1) __builtin_trap();
  std::vector<char *> lines(static_cast<size_t>(n) + 2);
  int k = gedBreakline(work.data(), lineDelim, lines.data(), n + 1);
  if (k > n + 1) __builtin_trap();
  for (int i = 0; i < k; ++i) {
    std::string line = lines[static_cast<size_t>(i)];
    char *halves[33];
    if (gedBreakline(line.data(), ':', halves, 32) < 2) continue;
    char *attrs[129];
    int a = gedBreakline(halves[1], ';', attrs, 128);
    for (int j = 0; j < a; ++j) {
      const char *e = attrs[j];
      char d = 0;
      uint32_t rgb = 0;
      (void)gedNumber(gedKeyword(e, "pos="));
      (void)gedYesNo(gedKeyword(e, "visible="));
      (void)gedDelimiter(gedKeyword(e, "Namedelim="), d);
      (void)gedColor(gedKeyword(e, "FontColor="), ',', rgb);
      (void)gedUnquote(gedKeyword(e, "Text="));
    }
  }
  return 0;
}
