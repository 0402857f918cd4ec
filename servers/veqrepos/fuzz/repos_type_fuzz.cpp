// Fuzz target: a data type text and a value, split at the first NUL; the
// type is parsed, and the value checked against it when it parses, then
// converted to every other data type.
#include <cstdint>
#include <string>

#include "dd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string all(reinterpret_cast<const char *>(data), size);
  const std::size_t cut = all.find('\0');
  ddat_rec a;
  a.datatype = all.substr(0, cut);
  std::string value = cut == std::string::npos ? "" : all.substr(cut + 1);
  dd_clear_error();
  ddda_chk_attr(a);
  if (dd_ctx().e.err) return 0;
  std::string v = value;
  ddda_chk_value(a.cls, a.length, a.lines, a.format.c_str(), v);
  dd_clear_error();
  for (const char *t : {"boolean", "numeric(3)", "char(4)", "char(3)[2]", "stamp(DD.MM.CCYY)"}) {
    ddat_rec b;
    b.datatype = t;
    ddda_chk_attr(b);
    std::string w = value;
    ddda_convert(w, a, b);
  }
  if (a.cls >= 5) (void)ddda_conv_date(static_cast<int32_t>(size * 86400), a.format.c_str());
  const char *cursor = value.c_str();
  while (*cursor) (void)ddda_cpy(cursor);
  return 0;
}
