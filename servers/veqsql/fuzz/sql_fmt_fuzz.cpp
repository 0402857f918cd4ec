// Fuzz target: the output-format parser and writers over arbitrary format,
// header and footer texts (one input split at NUL bytes), on a query of one
// column of each type. A format is refused with a server error or formats
// a row; nothing may read outside the texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sql_int.h"
#include "veq/bind.h"

using namespace veq::sql;

namespace {

Descr descriptor() {
  Descr d;
  const struct {
    const char *name;
    int type, length, scale;
  } cols[] = {{"a", SQLT_CHAR, 5, 0},        {"n", SQLT_INTEGER, 0, 0}, {"p", SQLT_DECIMAL, 7, 2},
              {"d", SQLT_DATE, 10, 0},       {"l", SQLT_LONGVARCHAR, 0, 0}, {"f", SQLT_FLOAT, 0, 0},
              {"s", SQLT_SMALLINT, 0, 0}};
  for (const auto &c : cols) {
    DbColumn col;
    col.name = c.name;
    col.type = c.type;
    col.length = c.length;
    col.scale = c.scale;
    d.cols.push_back(col);
  }
  d.row.resize(d.cols.size());
  d.row[0] = {DbValue::Text, 0, 0, "ab"};
  d.row[1] = {DbValue::Int, -2500000, 0, ""};
  d.row[2] = {DbValue::Real, 0, 12.3, ""};
  d.row[3] = {DbValue::Text, 0, 0, "1997-12-24"};
  d.row[4] = {DbValue::Text, 0, 0, "long text  "};
  d.row[5] = {DbValue::Real, 0, 1e20, ""};
  return d;  // s stays null
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    comOpenDll();
    return true;
  }();
  (void)ready;
  static const Descr d = descriptor();
  if (size == 0) return 0;
  sql_options().compact = data[0] & 1;
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::string parts[3];
  for (std::size_t i = 0, k = 0; i < text.size() && k < 3; ++i) {
    if (text[i] == '\0') ++k;
    else parts[k] += text[i];
  }
  dazavo_reset();
  Request &r = dz();
  r.pool = mem_init();
  r.format = parts[0].c_str();
  r.header = data[0] & 2 ? parts[1].c_str() : nullptr;
  r.footer = data[0] & 4 ? parts[2].c_str() : nullptr;
  r.fetchSize = data[0] >> 4;
  TargetList targets;
  for (const char *n : {"x", "y", "z", "w", "v", "u", "t"}) targets.names.emplace_back(n);
  std::unique_ptr<Format> f = fmt_syntax(data[0] & 8 ? &targets : nullptr, d);
  if (!f && r.serverError == 0) std::abort();
  if (f) {
    fmt_fetch_head(*f);
    for (int i = 0; i < 3 && fmt_fetch_fmt(*f, d) == 0; ++i) {
    }
    fmt_fetch_foot(*f);
    fmt_free(f);
  }
  dazavo_reset();
  return 0;
}
