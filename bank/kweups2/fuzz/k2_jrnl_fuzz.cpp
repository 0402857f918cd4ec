// Fuzz target: the journal-line functions on any bytes. The first byte is
// the wrap width, the rest the text: the value forms, limpia's plain line,
// the wrap (as long as the text, a line feed more when it fits), and
// campos and diario_on through the dispatcher with the text as their
// lists and values.
#include <cassert>

#include "k2_int.h"
#include "upf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  upffuzz::start();
  const int width = data[0] % 40 - 2;
  const std::string all(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string text = all.substr(0, all.find('\0'));
  kw2::plus_form(text);
  kw2::amount_form(text);
  kw2::date_form(text);
  kw2::account_form(text);
  const std::string plain = kw2::clean_line(text);
  assert(plain.find('\x87') == std::string::npos && plain.find('\xBA') == std::string::npos);
  const std::string wrapped = kw2::wrap_text(text, width);
  if (width >= 1) assert(wrapped.size() == text.size() + (text.size() <= static_cast<std::size_t>(width) ? 1 : 0));
  const std::string w = std::to_string(width);
  const std::string fields = upflocal::image({{"imp", text}, {"xvalx", text}, {"aut", text}, {"tal", text}});
  const std::string accounts = upflocal::image({{"cta", text}, {"ctd", text}});
  upffuzz::call({"campos", text, fields, accounts, "d"});
  upffuzz::call({"campos", "byof,ccc,folio,imp,xvalx,tal,aut,ccc,folio", fields, accounts, "d", text});
  upffuzz::call({"limpia", text, "d"});
  upffuzz::call({"diario_on", text, text, width % 2 ? "jr" : "no", w, w});
  upffuzz::call({"FormateaCampos", upflocal::image({{"cta1", text}, {"tipcta", w}, {"bof", text}, {"imp", text},
                                                    {"val", text}, {"niv", text.substr(0, 1)}, {"aut", text}})});
  return 0;
}
