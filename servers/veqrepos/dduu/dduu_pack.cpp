// The server's result hook: a command's results, taken from the command
// stack in the order it pushed them, packed as reply items by result kind.
// Lists are a count item plus entries "%s[%d]" (index from 1) and, for name
// lists, one text of "<li>" entries. A failed write ends the packer with
// C1 the write's error and C2 the packer's step.
#include <cstdio>
#include <cstring>

#include "dd.h"
#include "dduu.h"
#include "veq/ups.h"

namespace {

int replySink(const char *buffer, const char *item, const char *value) {
  return veq_pack(UPS_P_NAMED | UPS_P_REPLACE, UPS_T_TEXT, value, item, buffer);
}

ddcomm_sink &sink() {
  static ddcomm_sink s = replySink;
  return s;
}

std::string indexed(const char *base, int i) {
  char b[96];
  std::snprintf(b, sizeof b, "%s[%d]", base, i);
  return b;
}

// Packs one item; on failure sets C2 to the packer's step and returns false.
bool put(const std::string &value, const std::string &item, int step) {
  if (ddcomm_pack(value.c_str(), item.c_str()) == 0) return true;
  dd_ctx().e.C2 = static_cast<int16_t>(step);
  return false;
}

const char *next() { return ddst_get_result(); }

void nameList(const char *base, const char *count, const char *list) {
  std::string text;
  int n = 0;
  for (const char *r; (r = next());) {
    if (!put(r, indexed(base, ++n), 1201)) return;
    text += "<li>";
    text += r;
  }
  if (!put(std::to_string(n), count, 1202)) return;
  if (n) put(text, list, 1203);
}

void attrList() {
  std::string text;
  int n = 0;
  for (;;) {
    const char *a = next();
    if (!a) break;
    const char *b = next(), *c = next();
    ++n;
    if (!put(a, indexed("attr_name", n), 1301) || !put(b ? b : "", indexed("datatype", n), 1302) ||
        !put(c ? c : "", indexed("attr_option", n), 1303))
      return;
    text += std::string("<li>") + a + "," + (b ? b : "") + "," + (c ? c : "");
  }
  if (!put(std::to_string(n), "attr_cnt", 1304)) return;
  if (n) put(text, "attr_list", 1305);
}

void dataTypes() {
  std::string text;
  int n = 0;
  for (;;) {
    const char *a = next();
    if (!a) break;
    const char *b1 = next(), *b2 = next();
    ++n;
    if (!put(a, indexed("datatype", n), 1101)) return;
    text += std::string("<li>") + a;
    if (!put(b1 ? b1 : "", indexed("boundary_1", n), 1102) || !put(b2 ? b2 : "", indexed("boundary_2", n), 1103))
      return;
  }
  if (!put(std::to_string(n), "datt_cnt", 1104)) return;
  if (n) put(text, "datatype_list", 1105);
}

// Lines up to the marker "|max", appended to one text; their number.
int linesToMax(std::string &text) {
  int n = 0;
  for (const char *r; (r = next()) && std::strcmp(r, "|max") != 0;) {
    text += r;
    ++n;
  }
  return n;
}

void objectList() {
  std::string text;
  const int n = linesToMax(text);
  if (n && !put(text, "obj_list", 1402)) return;
  if (!put(std::to_string(n), "obj_cnt", 1403)) return;
  const char *max = next();
  put(max ? max : "", "obj_max", 1404);
}

void xrefList() {
  std::string text;
  int n = 0;
  for (;;) {
    const char *t = next();
    if (!t || std::strcmp(t, "|max") == 0) break;
    const char *o = next(), *line = next();
    ++n;
    if (!put(t, indexed("xref_type", n), 1602) || !put(o ? o : "", indexed("xref_name", n), 1602)) return;
    text += line ? line : "";
  }
  if (!text.empty() && !put(text, "xref_list", 1603)) return;
  const char *cnt = next(), *max = next();
  if (put(cnt ? cnt : "", "xref_cnt", 1604)) put(max ? max : "", "xref_max", 1604);
}

void browseList(bool begin) {
  std::string text;
  linesToMax(text);
  if (!text.empty() && !put(text, "obj_list", 1602)) return;
  for (const char *item : {"obj_cnt", "obj_max", "max_item"}) {
    if (!begin && std::strcmp(item, "obj_max") == 0) continue;
    const char *v = next();
    if (!put(v ? v : "", item, 1603)) return;
  }
}

bool object() {
  const char *cnt = next();
  if (!put(cnt ? cnt : "0", "attr_cnt", 1500)) return false;
  const int n = cnt ? ddups_atoi(cnt) : 0;
  for (int i = 1; i <= n; ++i) {
    const char *name = next(), *value = next();
    if (!name) break;
    if (!put(name, indexed("attr_name", i), 1500) || !put(value ? value : "", name, 1501)) return false;
  }
  const char *rel = next();
  return put(rel ? rel : "", "rel_cnt", 1501);
}

void join(const char *item) {
  const char *all = ddst_join();
  put(all ? all : "", item, 1501);
}

}  // namespace

void ddcomm_set_sink(ddcomm_sink s) { sink() = s ? s : replySink; }

int ddcomm_stat(const char *item, const char *value) { return sink()("stat", item, value); }

int ddcomm_pack(const char *value, const char *item) {
  const std::string &buffer = ddcomm_result_buffer();
  if (buffer.empty()) {
    ddcommerror(120, 1017);
    return 120;
  }
  if (sink()(buffer.c_str(), item, value) != 0) {
    ddcommerror(119, 1018);
    return 119;
  }
  return 0;
}

void ddcomm_put_result(int kind) {
  switch (kind) {
    case 2: {
      const std::string comp = dd_component();
      sink()("stat", "component", comp.c_str());
      if (dd_is_server() && !dd_db().db_error.empty()) sink()("stat", "DatabaseError", dd_db().db_error.c_str());
      ddos_write_log(2, ("#\t" + comp + " ;\n").c_str());
      return;
    }
    case 4: return join("info_message");
    case 5: return join("ps_message");
    case 6: return join("who_message");
    case 7:
    case 10: return attrList();
    case 8: return nameList("type_name", "type_cnt", "type_list");
    case 11: return nameList("trel_name", "trel_cnt", "trel_list");
    case 9: return dataTypes();
    case 12: return objectList();
    case 13: return xrefList();
    case 14:
      object();
      return;
    case 15: {
      const char *mode = next(), *file = next();
      if (sink()("stat", "logmode", mode ? mode : "") != 0 || sink()("stat", "logfile", file ? file : "") != 0)
        ddcommerror(119, 1018);
      return;
    }
    case 16: {
      const char *max = next();
      put(max ? max : "", "obj_max", 1402);
      return;
    }
    case 17: {
      if (!object()) return;
      const char *cnt = next();
      if (!put(cnt ? cnt : "0", "sess_cnt", 1501)) return;
      if (cnt && std::strcmp(cnt, "0") != 0) join("sessions");
      return;
    }
    case 18: return browseList(false);
    case 19: return browseList(true);
    default: return;
  }
}
