// Fuzz target: the statement classifier with its token reader, the target
// lists, the trace's password mask and the PostgreSQL statement rewriter over
// arbitrary statement texts, as any client may send them. Classifying must
// end with a kind and leave the text the same length; the rewriter numbers
// at most one marker per byte; nothing may read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sql_int.h"
#include "veq/bind.h"

using namespace veq::sql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    comOpenDll();
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char *>(data), size);
  dazavo_reset();
  Request &r = dz();
  r.pool = mem_init();
  r.statement = text.substr(0, text.find('\0'));
  const std::size_t before = r.statement.size();
  const int kind = sql_syntax();
  if (kind < 0 || kind > 100 || r.statement.size() > before) std::abort();
  (void)tok_varlist(text);
  (void)trace_mask_password(text);
  int markers = 0;
  const std::string pg = pg_statement(text, markers);
  if (markers < 0 || static_cast<std::size_t>(markers) > text.size()) std::abort();
  dazavo_reset();
  return 0;
}
