// A text from outside: the reader and the make step behind it must end with
// a result, never overrun or hang; an object built from a text reads back
// as a text that builds again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dsc_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dsc::Object obj;
  if (dsc::dsc_text_make(std::string_view(reinterpret_cast<const char *>(data), size), obj)) return 0;
  std::string text;
  if (dsc::dsc_text_write(obj, text)) abort();
  dsc::Object again;
  if (dsc::dsc_text_make(text, again)) abort();
  return 0;
}
