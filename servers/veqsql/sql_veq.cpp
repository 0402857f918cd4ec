// The request adapter of veqsql: one SQL statement per request.
//
// Request parameters: p1 the statement (text); p2 a TLV buffer of format
// settings ("header", "footer", "format", "max", "fetch_size"), which is also
// host-variable buffer 1 and "veqbuffer"; p3 to p10 further buffers 2 to 9;
// the last parameter, when text, the result name "buffer[.item]".
// Reply: the data list into "retd" or the named result buffer, then into
// "stat" either "ups_errm" (a server error) or the sixteen items of the
// communication area: "sqlcode", "sqlerrm", "sqlerrd0".."sqlerrd5",
// "sqlwarn0".."sqlwarn7", numbers with their sign. The return code is the
// server error, 0 when none: a failing statement is not a server error.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "sql_int.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"
#include "veq/ups.h"

namespace veq::sql {

namespace {

struct Result {
  std::string buffer;  // empty: "retd"
  std::string item;
};

bool firstRequest = true;

// A TLV image parameter, or null.
const char *bufferParam(int p) {
  int type = 0;
  const char *v = veq_get_par(static_cast<unsigned>(p), &type);
  return v && type == UPS_T_TLV ? v : nullptr;
}

// The text of an item, bounded by the item's own length.
std::string itemText(const TLV_ITEMREF *ref) {
  const TLV_ITEM *item = ref->item;
  const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(tlv_length(item)) - (ref->value - item);
  const std::size_t n = room > 0 ? strnlen(reinterpret_cast<const char *>(ref->value), static_cast<std::size_t>(room)) : 0;
  return std::string(reinterpret_cast<const char *>(ref->value), n);
}

// Opens a TLV image parameter for reading.
struct Image {
  TLV_ADM *h = nullptr;
  explicit Image(const char *img) {
    if (img) h = tlviopen(comGetDllHandle(), nullptr, reinterpret_cast<TLV_ITEM *>(const_cast<char *>(img)), nullptr, 0, nullptr);
  }
  ~Image() {
    if (h) tlv_close(h);
  }
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
};

// "max" and "fetch_size": an optional '+', digits without a leading zero,
// 1 to 100,000; empty gives 0.
bool dazavo_atoi(const std::string &text, int &value) {
  std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  value = 0;
  if (text.empty()) return true;
  if (i == text.size() || text[i] == '0' || text.size() - i > 6) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= 1 && value <= 100000;
}

// Format settings of p2; 0 or the server error.
int readSettings(Request &r) {
  const char *img = bufferParam(2);
  if (!img) return 0;
  const auto text = [&](const char *name) -> const char * {
    char *v = nullptr;
    return veq_unpack(8, img, &v, name) == 0 ? v : nullptr;
  };
  r.header = text("header");
  r.footer = text("footer");
  r.format = text("format");
  bool number = false;
  if (const char *m = text("max")) {
    if (!dazavo_atoi(m, r.max)) return SE_MAX;
    number = true;
  }
  if (const char *f = text("fetch_size")) {
    if (!dazavo_atoi(f, r.fetchSize)) return SE_FETCHSIZE;
    number = true;
  }
  const auto given = [](const char *t) { return t && *t; };
  r.formatted = given(r.header) || given(r.footer) || given(r.format) || number;
  return 0;
}

int dazavo_ret_datalist(const Result &res) {
  const std::vector<std::string> &data = *dz().data;
  const int flags = res.buffer.empty() ? 0 : UPS_P_NAMED;
  const char *buf = res.buffer.empty() ? nullptr : res.buffer.c_str();
  for (const std::string &t : data) {
    const std::size_t eq = t.find('=');
    std::string name = t.substr(0, eq);
    if (data.size() == 1 && !res.item.empty()) name = res.item;
    const char *value = eq == std::string::npos ? "" : t.c_str() + eq + 1;
    if (veq_pack(flags, UPS_T_TEXT, value, name.c_str(), buf) != 0) return SE_PACK;
  }
  return 0;
}

int dazavo_ret_upserrm() {
  return veq_pack(UPS_P_STAT, UPS_T_TEXT, dz().serverMessage.c_str(), "ups_errm", nullptr) ? SE_PACK : 0;
}

int dazavo_ret_sqlca() {
  const Request &r = dz();
  char num[24], name[16];
  const auto put = [](const char *item, const char *value) {
    return veq_pack(UPS_P_STAT, UPS_T_TEXT, value, item, nullptr) == 0;
  };
  std::snprintf(num, sizeof num, "%+ld", static_cast<long>(r.sqlcode));
  bool ok = put("sqlcode", num) && put("sqlerrm", r.sqlerrm.c_str());
  for (int i = 0; ok && i < 6; ++i) {
    std::snprintf(name, sizeof name, "sqlerrd%d", i);
    std::snprintf(num, sizeof num, "%+ld", static_cast<long>(r.sqlerrd[i]));
    ok = put(name, num);
  }
  for (int i = 0; ok && i < 8; ++i) {
    std::snprintf(name, sizeof name, "sqlwarn%d", i);
    const char w[2] = {r.sqlwarn[i], 0};
    ok = put(name, w);
  }
  return ok ? 0 : SE_PACK;
}

int16_t runRequest(int count) {
  Request &r = dz();
  r.count = count;
  if (trace_level() >= 2 && firstRequest) trace_caller_id();
  firstRequest = false;
  Result res;
  int type = 0;
  const char *p1 = veq_get_par(1, &type);
  if (!p1 || type != UPS_T_TEXT || !*p1) r.serverError = SE_NOSTMT;
  if (!r.serverError && count >= 3) r.serverError = readSettings(r);
  if (!r.serverError && count >= 3) {
    const char *last = veq_get_par(static_cast<unsigned>(count - 1), &type);
    if (last && type == UPS_T_TEXT && *last) {
      const std::string name = last;
      const std::size_t dot = name.find('.');
      if (dot != std::string::npos && dot + 1 == name.size()) r.serverError = SE_RESNAME;
      res.buffer = name.substr(0, dot);
      if (dot != std::string::npos) res.item = name.substr(dot + 1);
    }
  }
  if (!r.serverError) {
    r.pool = mem_init();
    r.statement = p1;
    if (trace_level() >= 2) trace_sql_stmnt(p1);
    sql_server();
    if (!r.serverError && r.data && dazavo_ret_datalist(res) != 0) {
      r.serverError = SE_PACK;
      r.serverMessage = mes_string(SE_PACK);
    }
  } else if (trace_level() >= 2) {
    trace_sql_stmnt(p1 && type == UPS_T_TEXT ? p1 : "");
  }
  if (r.serverError) {
    dazavo_ret_upserrm();
  } else {
    const int te = trace_error();
    if ((te == SE_TRACEWRITE || te == SE_TRACEMAKE) && r.sqlcode == 0) {
      r.serverError = te;
      r.serverMessage = mes_string(te);
      trace_reported();
    }
    if (dazavo_ret_sqlca() != 0) {
      r.serverError = SE_PACK;
      r.serverMessage = mes_string(SE_PACK);
    }
  }
  mem_free(r.pool);
  if (trace_level() >= 2) trace_sql_return();
  return static_cast<int16_t>(r.serverError);
}

}  // namespace

Request &dz() {
  static Request r;
  return r;
}

void dazavo_reset() { dz() = Request{}; }

int dazavo_init(int argc, char **argv) {
  veq_RegKill(dazavo_close);
  dazavo_reset();
  sql_init_cursors();
  dbs_init(argc, argv);
  dazavo_reset();
  return 0;
}

int16_t dazavo_func(int count, char **) {
  dazavo_reset();
  try {
    return runRequest(count);
  } catch (const std::bad_alloc &) {
    // Memory is exhausted: the request ends at once, without reply items.
    dz().serverError = SE_MEMORY;
    return SE_MEMORY;
  }
}

void dazavo_close() {
  sql_free_all(0);
  dbs_term();
}

int veq_host_var(int n, const std::string &name, std::string &value) {
  const char *img = bufferParam(n + 1);
  if (!img) return 1;
  Image im(img);
  TLV_ITEMREF *ref = im.h ? tlv_sitem(im.h, TLV_BYTES, name.c_str()) : nullptr;
  if (!ref) return 2;
  value = itemText(ref);
  return 0;
}

int veq_field_value(int n, int i, std::string &value) {
  const char *img = bufferParam(n + 1);
  if (!img) return 1;
  Image im(img);
  int k = 0;
  for (TLV_ITEMREF *ref = im.h ? tlv_sstart(im.h) : nullptr; ref; ref = tlv_snext(im.h)) {
    TLV_ITEM *item = ref->item;
    if (!tlv_typeFid(item) || tlv_typeData(item) == 4) continue;
    const char *nm = tlv_dataFid(item);
    if (nm[0] == '#' && static_cast<unsigned char>(nm[1]) < 32) continue;
    if (k++ < i) continue;
    value = itemText(ref);
    std::vector<std::string> &names = dz().fieldNames;
    if (names.size() <= static_cast<std::size_t>(i)) names.resize(static_cast<std::size_t>(i) + 1);
    names[static_cast<std::size_t>(i)] = nm;
    return 0;
  }
  return 3;
}

const std::string &veq_field_name(int i) {
  static const std::string none;
  const std::vector<std::string> &names = dz().fieldNames;
  return i >= 0 && static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : none;
}

int32_t veq_get_app_id() { return veq_gpid(); }

const char *veq_get_app_nod() {
  const char *n = veq_gndname();
  return n ? n : "";
}

}  // namespace veq::sql
