// Fuzz target: random stored text is read into an empty text and written;
// that write is read and written again, and once more: the last two writes
// must be equal and the model sound after every step. (A range that ends
// inside a line can end its paragraph on the first reading: the markers
// "e" and "c" to "i" ask for that, so the first write may differ.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "veq/tse.h"

using namespace veq::tse;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 70000) return 0;
  const std::string stored(reinterpret_cast<const char *>(data), size);
  std::string once;
  {
    Tse_Text t;
    if (!t.ok()) return 0;
    tse_read_text(0, stored);
    if (!tse_check().empty()) std::abort();
    once = tse_write_text(0, E->text_len - 3);
  }
  std::string twice;
  {
    Tse_Text t;
    if (!t.ok()) return 0;
    tse_read_text(0, once);
    if (!tse_check().empty()) std::abort();
    twice = tse_write_text(0, E->text_len - 3);
  }
  Tse_Text t;
  if (!t.ok()) return 0;
  tse_read_text(0, twice);
  if (!tse_check().empty()) std::abort();
  if (tse_write_text(0, E->text_len - 3) != twice) std::abort();
  return 0;
}
