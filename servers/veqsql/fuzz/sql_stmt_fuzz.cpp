// Fuzz target: the statement classifier with its token reader, the target
// lists, the trace's password mask and the PostgreSQL statement rewriter over
// arbitrary statement texts, as any client may send them, and the reader of
// a batch's "take[i]" items (the input's first line) with the writing of
// their values into a statement (the rest), and the same line read as a
// "need[i]" item. Classifying must end with a kind and leave the text the
// same length; the rewriter numbers at most one marker per byte; a
// statement that takes values only grows, one that cannot take them stays
// as it is, one that only needs values stays as it is either way; nothing
// may read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
  const std::size_t nl = text.find('\n');
  const std::string stmt = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  std::vector<SqlTake> takes;
  if (sql_batch_takes(text.substr(0, nl), 4, stmt.size(), takes)) {
    const std::vector<std::vector<std::string>> lists = {
        {"a=" + stmt.substr(0, 12), "b=7", "c"}, {"a=1", "a=2", "=3"}, {"b=" + stmt.substr(stmt.size() / 2)}};
    std::string written = stmt;
    if (sql_batch_write(written, takes, lists) ? written.size() < stmt.size() : written != stmt) std::abort();
  }
  std::vector<SqlTake> needs;
  if (sql_batch_needs(text.substr(0, nl), 4, needs)) {
    for (const SqlTake &t : needs)
      if (t.written || !t.nonZero || t.from < 1 || t.from >= 4) std::abort();
    const std::vector<std::vector<std::string>> lists = {{"a=" + stmt.substr(0, 12), "b=0"}, {"a=1", "a=2"}, {"c=-4"}};
    std::string written = stmt;
    sql_batch_write(written, needs, lists);
    if (written != stmt) std::abort();
  }
  dazavo_reset();
  return 0;
}
