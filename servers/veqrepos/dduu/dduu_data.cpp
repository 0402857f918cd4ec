// Attribute data types: the data type texts ("boolean", "numeric(n)",
// "char(n)", "char(n)[l]", "modify(format)", "stamp(format)"), the checks of
// values and search operands, the conversions of stored values when a data
// type changes, the output of dates, and the text helpers of the SQL
// statements.
//
// A checked date value replaces the first four bytes of its text with the
// dictionary date (ddu_os.cpp), most significant byte first.
#include <cctype>
#include <cstring>

#include "dd.h"

namespace {

struct op_row {
  const char *name;
  const char *classes;  // the classes it is allowed for, as digits
};
constexpr op_row kOps[] = {
    {"EXIST", "12346"}, {"NOT EXIST", "12346"}, {"MATCH", "034"},   {"NO MATCH", "034"}, {"=", "012356"},
    {"<>", "012356"},   {">", "02356"},         {"<=", "02356"},    {"<", "02356"},      {">=", "02356"},
};

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool startsWith(const std::string &s, std::size_t at, const char *p) {
  return s.compare(at, std::strlen(p), p) == 0;
}

// Reads decimal digits at s[at]; the value (capped) and the position after.
int digits(const std::string &s, std::size_t &at) {
  long v = 0;
  while (at < s.size() && isDigit(s[at])) {
    if (v < 100000) v = v * 10 + (s[at] - '0');
    ++at;
  }
  return static_cast<int>(v);
}

void fail(int sub) { ddupsuerror(140, sub); }

// The date of a value text against a format into the date parts; false when
// a field is out of range.
bool readDate(const std::string &value, const char *format) {
  std::string ds;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ds += value[++i];
    else if (isDigit(value[i])) ds += value[i];
  }
  int f[7] = {};     // C Y M D h m s
  bool got[7] = {};
  const char *letters = "CYMDhms";
  std::size_t di = 0;
  for (const char *p = format; *p && di < ds.size(); ++p) {
    if (*p == '\\') {
      if (p[1]) ++p;
      continue;
    }
    const char *l = std::strchr(letters, *p);
    if (!l) continue;
    const int k = static_cast<int>(l - letters);
    if (!isDigit(ds[di])) return false;  // an escaped non-digit where a date digit stands
    if (f[k] < 100000) f[k] = f[k] * 10 + (ds[di] - '0');
    got[k] = true;
    ++di;
  }
  ddos_convert_time(dd_ctx().cmd_time);
  const ddos_date now = ddos_parts();
  const int fill[4] = {now.century, now.year, now.month, now.day};
  for (int k = 0; k < 4; ++k)
    if (!got[k]) f[k] = fill[k];
  const int C = f[0], Y = f[1], M = f[2], D = f[3];
  if (C != 19 && C != 20) return false;
  if (C == 19 && Y < 90) return false;
  if (C == 20 && Y > 55) return false;
  if (Y > 99 || M < 1 || M > 12 || D < 1 || D > 31) return false;
  if ((M == 4 || M == 6 || M == 9 || M == 11) && D > 30) return false;
  if (M == 2 && D > (Y % 4 == 0 ? 29 : 28)) return false;
  if (f[4] > 23 || f[5] > 59 || f[6] > 59) return false;
  ddos_date &d = ddos_parts();
  d.century = static_cast<int16_t>(C);
  d.year = static_cast<int16_t>(Y);
  d.month = static_cast<int16_t>(M);
  d.day = static_cast<int16_t>(D);
  d.hour = static_cast<int16_t>(f[4]);
  d.minute = static_cast<int16_t>(f[5]);
  d.second = static_cast<int16_t>(f[6]);
  return true;
}

void putDate(std::string &value, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                     static_cast<char>(u)};
  if (value.size() < 4) value.resize(4);
  value.replace(0, 4, b, 4);
}

}  // namespace

void ddda_init_push(const char *name, int b1, int b2) { dd_ctx().datatypes.push_back(ddda_rec{name, b1, b2}); }

void ddda_init() {
  dd_context &c = dd_ctx();
  c.datatypes.clear();
  ddda_init_push("boolean", 0, 0);
  ddda_init_push("char(#)", 245, 0);
  ddda_init_push("char(#)[#]", 245, 300);
  ddda_init_push("modify(D)", 24, 0);
  ddda_init_push("numeric(#)", 16, 0);
  ddda_init_push("stamp(D)", 24, 0);
  c.data_types_built = true;
}

void ddda_get() {
  for (const ddda_rec &d : dd_ctx().datatypes) {
    ddst_push(d.name);
    ddst_push_int(d.bound1);
    ddst_push_int(d.bound2);
  }
}

void ddda_chk_attr(ddat_rec &a) {
  a.cls = a.length = a.lines = 0;
  a.format.clear();
  const std::string &t = a.datatype;
  const std::size_t paren = t.find('(');
  const std::string head = paren == std::string::npos ? t : t.substr(0, paren + 1);
  if (head == "boolean") {
    a.cls = 1;
    return;
  }
  if (head == "numeric(") a.cls = 2;
  else if (head == "char(") a.cls = 3;
  else if (head == "modify(") a.cls = 5;
  else if (head == "stamp(") a.cls = 6;
  else {
    ddupsuerror(139, 9000);
    return;
  }
  std::size_t at = head.size();
  if (a.cls >= 5) {
    a.length = 24;
    std::string fmt;
    std::size_t n = 0;
    while (at < t.size() && t[at] != ')' && n < 24) {
      if (t[at] == '\\' && at + 1 < t.size()) {
        fmt += t[at++];
        ++n;
      }
      fmt += t[at++];
      ++n;
    }
    if (fmt.empty() || n >= 24 || at >= t.size() || t[at] != ')') {
      ddupsuerror(155, 9006);
      return;
    }
    a.format = fmt;
    return;
  }
  const int len = digits(t, at);
  if (a.cls == 3 && startsWith(t, at, ")[")) {
    a.cls = 4;
    at += 2;
    const int lines = digits(t, at);
    if (!startsWith(t, at, "]")) {
      ddupsuerror(139, 9001);
      return;
    }
    if (len < 1 || len > 245) {
      ddupsuerror(137, 9004);
      return;
    }
    if (lines < 1 || lines > 300) {
      ddupsuerror(138, 9005);
      return;
    }
    a.length = static_cast<int16_t>(len);
    a.lines = static_cast<int16_t>(lines);
    return;
  }
  if (!startsWith(t, at, ")")) {
    ddupsuerror(139, 9002);
    return;
  }
  if (a.cls == 2 && (len < 1 || len > 16)) {
    ddupsuerror(136, 9003);
    return;
  }
  if (a.cls == 3 && (len < 1 || len > 245)) {
    ddupsuerror(137, 9004);
    return;
  }
  a.length = static_cast<int16_t>(len);
}

void ddda_chk_value(int cls, int length, int lines, const char *format, std::string &v) {
  switch (cls) {
    case 0:
    case 3:
      if (v.size() > static_cast<std::size_t>(length)) fail(9006);
      return;
    case 1:
      if (!v.empty() && v != "0" && v != "1") fail(9006);
      return;
    case 2: {
      if (v.empty()) return;
      std::size_t i = 0;
      while (i < v.size() && v[i] == ' ') ++i;
      if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
      const std::size_t first = i;
      while (i < v.size() && isDigit(v[i])) ++i;
      if (i == first || i != v.size()) {
        fail(9006);
        return;
      }
      std::size_t sig = first;
      while (sig < v.size() && v[sig] == '0') ++sig;
      if (v.size() - sig > static_cast<std::size_t>(length)) fail(9006);
      return;
    }
    case 4: {
      if (v.empty()) return;
      int count = 0;
      std::size_t start = 0;
      for (;;) {
        const std::size_t nl = v.find('\n', start);
        const std::size_t end = nl == std::string::npos ? v.size() : nl;
        if (end - start > static_cast<std::size_t>(length) || ++count > lines) {
          fail(9006);
          return;
        }
        if (nl == std::string::npos) return;
        start = nl + 1;
      }
    }
    case 5:
    case 6:
      if (v.empty()) {
        putDate(v, 0);
        return;
      }
      if (!readDate(v, format ? format : "")) {
        fail(9006);
        return;
      }
      putDate(v, ddos_convert_timestamp());
      return;
    default:
      fail(9006);
  }
}

void ddda_chk_search(int cls, int length, int lines, const char *format, int op, std::string &operand) {
  switch (op) {
    case 0:
    case 1:
      if (!operand.empty()) ddupsuerror(143, 9100);
      return;
    case 2:
    case 3: {
      if (operand.empty()) {
        ddupsuerror(143, 9101);
        return;
      }
      if (cls == 4 && (operand.front() != '*' || operand.back() != '*')) {
        ddupsuerror(143, 9102);
        return;
      }
      std::size_t others = 0;
      for (char ch : operand)
        if (ch != '*') ++others;
      if (operand.find_first_of("*?") == std::string::npos || others >= static_cast<std::size_t>(length))
        ddupsuerror(143, 9103);
      return;
    }
    default:
      ddda_chk_value(cls, length, lines, format, operand);
  }
}

int ddda_operator_lookup(int cls, const char *op) {
  if (!op) return -1;
  for (int i = 0; i < static_cast<int>(sizeof kOps / sizeof kOps[0]); ++i)
    if (std::strcmp(kOps[i].name, op) == 0)
      return std::strchr(kOps[i].classes, '0' + cls) && cls >= 0 && cls <= 9 ? i : -1;
  return -1;
}

void ddda_to_bool(std::string &v) {
  if (v.empty()) return;
  std::size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  while (i < v.size() && v[i] == '0') ++i;
  v = i < v.size() && v[i] != '\n' ? "1" : "0";
}

void ddda_to_numeric(std::string &v, int length) {
  if (v.empty()) return;
  std::size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  char sign = '+';
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) sign = v[i++];
  std::string d;
  while (i < v.size() && isDigit(v[i])) d += v[i++];
  if (i < v.size() && v[i] != '\n') {
    v = "0";
    return;
  }
  if (length >= 0 && d.size() > static_cast<std::size_t>(length)) d = d.substr(d.size() - static_cast<std::size_t>(length));
  v = std::string(1, sign) + d;
}

void ddda_to_char(std::string &v, int length) {
  if (length >= 0 && v.size() > static_cast<std::size_t>(length)) v.resize(static_cast<std::size_t>(length));
  const std::size_t nl = v.find('\n');
  if (nl != std::string::npos) v.resize(nl);
}

void ddda_ovl_to_ovl(std::string &v, int length, int lines) {
  std::string out;
  std::size_t start = 0;
  for (int n = 0; n < lines && start <= v.size(); ++n) {
    const std::size_t nl = v.find('\n', start);
    std::string line = v.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (line.size() > static_cast<std::size_t>(length)) line.resize(static_cast<std::size_t>(length));
    if (n) out += '\n';
    out += line;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  v = out;
}

void ddda_convert(std::string &v, const ddat_rec &o, const ddat_rec &n) {
  const int a = o.cls, b = n.cls;
  if (b == 5) {
    ddos_convert_time(dd_ctx().cmd_time);
    v = std::to_string(ddos_convert_timestamp());
    return;
  }
  if ((a == 1 && b >= 1 && b <= 4) || ((a == 5 || a == 6) && b == 6)) return;
  if ((a >= 2 && a <= 4) && b == 1) return ddda_to_bool(v);
  if ((a == 2 && b >= 2 && b <= 4) || ((a == 3 || a == 4) && b == 2)) return ddda_to_numeric(v, n.length);
  if ((a == 3 && (b == 3 || b == 4)) || (a == 4 && b == 3)) return ddda_to_char(v, n.length);
  if (a == 4 && b == 4) {
    if (n.length < o.length || n.lines < o.lines) ddda_ovl_to_ovl(v, n.length, n.lines);
    return;
  }
  v.clear();
}

std::string ddda_conv_date(int32_t value, const char *format) {
  if (value <= 0 || !format) return "";
  ddos_convert_sqltime(value);
  const ddos_date &d = ddos_parts();
  int f[7] = {d.century, d.year, d.month, d.day, d.hour, d.minute, d.second};
  const char *letters = "CYMDhms";
  const std::string fmt = format;
  // Which characters stand for themselves (those after a backslash), and
  // which backslashes only quote.
  std::vector<char> literal(fmt.size(), 0), quote(fmt.size(), 0);
  for (std::size_t i = 0; i < fmt.size(); ++i)
    if (fmt[i] == '\\' && i + 1 < fmt.size()) {
      quote[i] = 1;
      literal[++i] = 1;
    }
  std::string out;
  for (std::size_t k = fmt.size(); k-- > 0;) {
    if (quote[k]) continue;
    const char *l = literal[k] ? nullptr : std::strchr(letters, fmt[k]);
    if (l && fmt[k]) {
      int &field = f[l - letters];
      out += static_cast<char>('0' + field % 10);
      field /= 10;
    } else {
      out += fmt[k];
    }
  }
  return std::string(out.rbegin(), out.rend());
}

std::string ddda_cpy(const char *&cursor) {
  std::string chunk;
  if (!cursor) return chunk;
  const std::size_t rest = std::strlen(cursor);
  if (rest <= 245) {
    for (std::size_t i = 0; i < rest; ++i) chunk += cursor[i] == '\n' ? '~' : cursor[i];
    chunk += '~';
    cursor += rest;
    return chunk;
  }
  std::size_t lastNl = std::string::npos;
  for (std::size_t i = 0; i < 245; ++i) {
    chunk += cursor[i] == '\n' ? '~' : cursor[i];
    if (cursor[i] == '\n') lastNl = i;
  }
  if (lastNl == std::string::npos) {
    cursor += 245;
    return chunk;
  }
  chunk.resize(lastNl + 1);
  cursor += lastNl + 1;
  return chunk;
}

void ddda_cnvrt(std::string &text) {
  for (char &ch : text)
    if (ch == '~') ch = '\n';
}

std::string ddda_cpy_quote(const std::string &text) {
  std::string q = "'";
  for (char ch : text) {
    if (ch == '\'') q += '\'';
    q += ch;
  }
  return q + "'";
}

void ddda_conv_match(std::string &text) {
  for (char &ch : text)
    if (ch == '*') ch = '%';
    else if (ch == '?') ch = '_';
}

int32_t ddda_date_of(const std::string &v) {
  if (v.size() < 4) return 0;
  const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(v[static_cast<std::size_t>(i)])); };
  return static_cast<int32_t>(b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
}
