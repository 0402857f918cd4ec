// Formatted fetch output: query results as one ready-made text ("LIST"), a
// header, one formatted piece per row, a footer. The format is made from the
// request's settings ("header", "footer", "format", "max", "fetch_size"): for
// a single select for that request, for a cursor at its open, so that later
// fetch requests go on with the same output in batches.
//
// A format string reads: separator, %column%, separator, %column:options%,
// separator, ... A column is its number (from 1) or its name; options are
// 'L'/'R' alignment, a width, 'C' compress, '+'/'-' sign, '.'/',' decimal
// character, 'T' thousands separators, 'Z' zero fill, or a date pattern.
// Separators know the escapes "\\", "\%" and "\n"; header and footer "\\"
// and "\n".
#include <cctype>
#include <cstring>

#include "sql_int.h"

namespace veq::sql {

namespace {

// Date patterns, in the order an option is matched against them.
constexpr DatePattern kDates[] = {
    {"yyyymmdd", 8, 3, 0},    {"yyyy/mm/dd", 10, 3, '/'}, {"yyyy-mm-dd", 10, 3, '-'}, {"yymmdd", 6, 0, 0},
    {"yy/mm/dd", 8, 0, '/'},  {"yy-mm-dd", 8, 0, '-'},    {"ddmmyyyy", 8, 5, 0},      {"dd/mm/yyyy", 10, 5, '/'},
    {"dd-mm-yyyy", 10, 5, '-'}, {"ddmmyy", 6, 2, 0},      {"dd/mm/yy", 8, 2, '/'},    {"dd-mm-yy", 8, 2, '-'},
    {"mmddyyyy", 8, 4, 0},    {"mm/dd/yyyy", 10, 4, '/'}, {"mm-dd-yyyy", 10, 4, '-'}, {"mmddyy", 6, 1, 0},
    {"mm/dd/yy", 8, 1, '/'},  {"mm-dd-yy", 8, 1, '-'},
};
// The database's pattern, the default of every date column.
constexpr DatePattern kDbDate = {"dd/mm/yyyy", 10, 5, '/'};

int fail(int code) {
  dz().serverError = code;
  return code;
}

// Header and footer: "\\" a backslash, "\n" a line end.
bool headFoot(const char *in, std::string &out) {
  out.clear();
  for (const char *p = in; *p; ++p) {
    if (*p != '\\') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == '\\') out += '\\';
    else if (*p == 'n') out += '\n';
    else return false;
  }
  return true;
}

// A separator up to '%' or the end: 0, or the server error.
int readSep(const std::string &f, std::size_t &p, std::string &out) {
  out.clear();
  const std::size_t from = p;
  while (p < f.size() && f[p] != '%') {
    if (p - from >= 1000) return 46;
    if (f[p] != '\\') {
      out += f[p++];
      continue;
    }
    ++p;
    if (p >= f.size()) return 45;
    const char c = f[p++];
    if (c == '\\') out += '\\';
    else if (c == '%') out += '%';
    else if (c == 'n') out += '\n';
    else return 45;
  }
  if (p - from >= 1000) return 46;
  return 0;
}

struct Options {
  int L = 0, R = 0, C = 0, plus = 0, minus = 0, dot = 0, comma = 0, T = 0, Z = 0, dates = 0, widths = 0;
  int width = 0;
  const DatePattern *date = nullptr;
  bool any = false;
};

// Options up to the closing '%': 0 or the server error.
int readOptions(const std::string &f, std::size_t &p, Options &o) {
  for (;;) {
    if (p >= f.size()) return 43;
    const char c = f[p];
    if (c == '%') return 0;
    o.any = true;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      int w = 0;
      while (p < f.size() && std::isdigit(static_cast<unsigned char>(f[p])) && w < 100000) w = w * 10 + (f[p++] - '0');
      while (p < f.size() && std::isdigit(static_cast<unsigned char>(f[p]))) ++p;
      o.width = w;
      ++o.widths;
      continue;
    }
    switch (c) {
      case 'L': ++o.L; break;
      case 'R': ++o.R; break;
      case 'C': ++o.C; break;
      case '+': ++o.plus; break;
      case '-': ++o.minus; break;
      case '.': ++o.dot; break;
      case ',': ++o.comma; break;
      case 'T': ++o.T; break;
      case 'Z': ++o.Z; break;
      default: {
        const DatePattern *d = fmt_date_pattern(std::string_view(f).substr(p));
        if (!d) return c == 'y' || c == 'm' || c == 'd' ? 37 : 43;
        o.date = d;
        ++o.dates;
        p += static_cast<std::size_t>(d->length);
        continue;
      }
    }
    ++p;
  }
}

// The rules at the closing '%', in their order; then the column's type.
int checkOptions(const Options &o, int type) {
  if (o.C > 1) return 50;
  if (o.C && (o.widths || o.R)) return 49;
  if ((o.L && o.R) || o.L > 1 || o.R > 1) return 35;
  if ((o.plus && o.minus) || o.plus > 1 || o.minus > 1) return 39;
  if ((o.dot && o.comma) || o.dot > 1 || o.comma > 1) return 40;
  if (o.T > 1) return 41;
  if (o.Z > 1) return 42;
  if (o.dates > 1) return 38;
  if (o.widths > 1) return 34;
  const bool align = o.L || o.R;
  const bool number = o.plus || o.minus || o.dot || o.comma || o.T || o.Z;
  const bool date = o.dates > 0;
  if (align + number + date > 1) return 36;
  if (align) return type == 0 || type == 3 ? 0 : 51;
  if (number) return type != 1 ? 51 : o.width >= 100 ? 53 : 0;
  if (date) return type == 2 ? 0 : 51;
  if (o.widths) return type == 1 && o.width >= 100 ? 53 : 0;
  if (o.C) return 0;
  return 51;  // ':' without any option
}

// The column a reference names: its number, else its name searched from the
// last column backwards; -1 when none.
int resolve(const std::string &ref, const TargetList *targets, const Descr &d) {
  const int count = targets ? static_cast<int>(targets->names.size()) : dbs_fetch_nbr(d);
  bool digits = !ref.empty() && ref.size() < 10;
  for (char c : ref) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    const int n = std::stoi(ref);
    if (n >= 1 && n <= count) return n - 1;
  }
  for (int i = count - 1; i >= 0; --i) {
    const std::string name = targets ? targets->names[static_cast<std::size_t>(i)] : dbs_fetch_name(d, i);
    if (name == ref) return i;
  }
  return -1;
}

int parseFormat(Format &fm, const std::string &f, const TargetList *targets, const Descr &d) {
  std::size_t p = 0;
  if (int rc = readSep(f, p, fm.lead)) return rc;
  if (p >= f.size()) return 28;
  while (p < f.size()) {
    ++p;  // '%'
    if (fm.cols.size() == static_cast<std::size_t>(kFmtColumns)) return 60;
    const std::size_t from = p;
    while (p < f.size() && f[p] != ':' && f[p] != '%') ++p;
    if (p == from || p - from >= 1000 || p >= f.size()) return 32;
    const int col = resolve(f.substr(from, p - from), targets, d);
    if (col < 0 || col >= dbs_fetch_nbr(d)) return 30;
    Options o;
    if (f[p] == ':') {
      ++p;
      if (int rc = readOptions(f, p, o)) return rc;
      if (int rc = checkOptions(o, dbs_fetch_type(d, col))) return rc;
    }
    ++p;  // closing '%'
    FmtColumn c;
    c.column = col;
    c.type = dbs_fetch_type(d, col);
    c.date = o.date ? o.date : &kDbDate;
    c.width = o.width;
    c.right = o.R;
    c.plus = o.plus;
    c.comma = o.comma;
    c.thousands = o.T;
    c.zero = o.Z;
    c.compress = o.C;
    c.compact = sql_options().compact && !o.any;
    fm.cols.push_back(c);
    std::string sep;
    if (int rc = readSep(f, p, sep)) return rc;
    fm.seps.push_back(std::move(sep));
  }
  return 0;
}

std::size_t trailingBlanks(std::string_view v) {
  std::size_t b = 0;
  while (b < v.size() && v[v.size() - 1 - b] == ' ') ++b;
  return b;
}

// Day, month and four-digit year of a value written in pattern `in`, read
// by the places of the pattern's letters.
void readDate(const DatePattern &in, std::string_view v, std::string &day, std::string &month, std::string &year) {
  const std::string_view pat(in.text);
  const auto part = [&](char letter, int &len) {
    const std::size_t at = pat.find(letter);
    len = 0;
    while (at + static_cast<std::size_t>(len) < pat.size() && pat[at + static_cast<std::size_t>(len)] == letter) ++len;
    return at < v.size() ? std::string(v.substr(at, static_cast<std::size_t>(len))) : std::string();
  };
  int l = 0;
  day = part('d', l);
  month = part('m', l);
  year = part('y', l);
  if (l == 2) year = year.find_first_not_of(' ') == std::string::npos ? "    " : "19" + year;
}

}  // namespace

const DatePattern *fmt_date_pattern(std::string_view text) {
  for (const DatePattern &d : kDates)
    if (text.substr(0, static_cast<std::size_t>(d.length)) == d.text) return &d;
  return nullptr;
}

std::unique_ptr<Format> fmt_syntax(const TargetList *targets, const Descr &d) {
  Request &r = dz();
  auto fm = std::make_unique<Format>();
  fm->pool = mem_init();
  if (r.header && !(fm->hasHeader = headFoot(r.header, fm->header))) return fail(54), nullptr;
  if (r.footer && !(fm->hasFooter = headFoot(r.footer, fm->footer))) return fail(55), nullptr;
  if (r.format && *r.format)
    if (int rc = parseFormat(*fm, r.format, targets, d)) return fail(rc), nullptr;
  if (r.max >= 0) fm->max = r.max;
  if (r.fetchSize >= 0) fm->fetchSize = r.fetchSize;
  return fm;
}

void fmt_fetch_head(Format &f) {
  f.out = str_init(*dz().pool, "LIST=");
  if (f.hasHeader) str_cat(f.out, f.header);
  f.rowsRequest = 0;
}

int fmt_fetch_fmt(Format &f, const Descr &d) {
  const int32_t code = dbs_sqlcode();
  if (code == SQL_NOTFOUND) return f.rowsRequest > 0 ? 2 : 3;
  if (code != 0) return 4;
  if (!f.cols.empty()) {
    str_cat(f.out, f.lead);
    for (std::size_t i = 0; i < f.cols.size(); ++i) {
      const FmtColumn &c = f.cols[i];
      const std::string v = dbs_fetch_fmt_val(d, c.column);
      str_cat(f.out, c.type == 1 ? fmt_numeric(c, v) : c.type == 2 ? fmt_date(c, v) : fmt_alpha(c, v));
      str_cat(f.out, f.seps[i]);
    }
  } else {
    const bool compact = sql_options().compact;
    for (int i = 0; i < dbs_fetch_nbr(d); ++i) {
      std::string v = dbs_fetch_fmt_val(d, i);
      if (compact && dbs_fetch_type(d, i) == 1) {
        const std::size_t digits = v.find_first_not_of(' ', 1);
        v = digits == std::string::npos ? std::string() : v.substr(0, 1) + v.substr(digits);
      } else if (compact) {
        v.resize(v.size() - trailingBlanks(v));
      }
      str_cat(f.out, v);
      str_cat(f.out, " ");
    }
    str_cat(f.out, "\n");
  }
  ++f.rowsRequest;
  ++f.rowsTotal;
  if (f.rowsTotal == f.max) return 1;
  if (f.rowsRequest == f.fetchSize) {
    f.rowsRequest = 0;
    return 1;
  }
  return 0;
}

void fmt_fetch_foot(Format &f) {
  if (f.hasFooter) str_cat(f.out, f.footer);
  dz().data = std::vector<std::string>{str_string(f.out)};
}

void fmt_free(std::unique_ptr<Format> &f) { f.reset(); }

std::string fmt_alpha(const FmtColumn &c, std::string_view v) {
  const std::size_t s = v.size(), b = trailingBlanks(v), w = static_cast<std::size_t>(c.width);
  const std::string_view body = v.substr(0, s - b);
  if (c.right) {
    if (w == 0) return std::string(b, ' ') + std::string(body);
    if (w >= s) return std::string(w + b - s, ' ') + std::string(body);
    if (s - w < b) return std::string(b - (s - w), ' ') + std::string(body);
    return std::string(body.substr(body.size() - w));
  }
  if (c.compress || c.compact) return std::string(body);
  if (w == 0 || w == s) return std::string(v);
  if (w > s) return std::string(v) + std::string(w - s, ' ');
  return std::string(v.substr(0, w));
}

std::string fmt_numeric(const FmtColumn &c, std::string_view v) {
  const int size = static_cast<int>(v.size());
  const int W = c.width ? c.width : c.thousands ? size + size / 3 - 1 : size;
  char sign = v.empty() ? ' ' : v[0];
  if (c.plus && sign == ' ') sign = '+';
  std::size_t p = 1;
  while (p < v.size() && v[p] == ' ') ++p;
  if (p >= v.size()) return c.compress || c.compact ? std::string() : std::string(static_cast<std::size_t>(W), ' ');
  const std::string_view rest = v.substr(p);
  const std::size_t dec = rest.find_first_of(".,");
  const std::string ip(rest.substr(0, dec));
  const std::string fp = dec == std::string_view::npos ? std::string() : std::string(rest.substr(dec + 1));
  const int n = static_cast<int>(ip.size());
  const int frac = dec == std::string_view::npos ? 0 : 1 + static_cast<int>(fp.size());
  const int needed = 1 + n + (c.thousands ? (n - 1) / 3 : 0) + frac;
  if (W < needed) return std::string(static_cast<std::size_t>(W), '*');
  const int room = W - 1 - frac;
  std::string digits = std::string(static_cast<std::size_t>(room - n), c.zero ? '0' : ' ') + ip;
  const char thou = c.comma ? '.' : ',';
  if (c.thousands) {
    // From the right, a separator after every three characters while the
    // next character to the left is no blank; each takes the place of the
    // leftmost padding character.
    std::string rev;
    int count = 0;
    for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
      rev += digits[static_cast<std::size_t>(i)];
      if (++count == 3 && i > 0 && digits[static_cast<std::size_t>(i - 1)] != ' ') {
        rev += thou;
        count = 0;
        digits.erase(0, 1);
        --i;  // the characters moved one place to the left
      }
    }
    digits.assign(rev.rbegin(), rev.rend());
    if (!digits.empty() && digits[0] == thou) digits[0] = ' ';
  }
  if (c.compress || c.compact) {
    const std::size_t first = digits.find_first_not_of(' ');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
  }
  std::string out(1, sign);
  out += digits;
  if (!fp.empty()) {
    out += c.comma ? ',' : '.';
    out += fp;
  }
  return out;
}

std::string fmt_date(const FmtColumn &c, std::string_view v) {
  const DatePattern &to = c.date ? *c.date : kDbDate;
  std::string out;
  if (std::strcmp(to.text, kDbDate.text) == 0) {
    out = std::string(v);
  } else {
    std::string day, month, year;
    readDate(kDbDate, v, day, month, year);
    const bool blank = v.find_first_not_of(' ') == std::string_view::npos;
    for (std::size_t i = 0; to.text[i];) {
      const char l = to.text[i];
      std::size_t run = 0;
      while (to.text[i + run] == l) ++run;
      if (l == 'd') out += day;
      else if (l == 'm') out += month;
      else if (l == 'y') out += run == 2 ? year.substr(year.size() >= 2 ? year.size() - 2 : 0) : year;
      else out += blank ? ' ' : l;
      i += l == 'd' || l == 'm' || l == 'y' ? run : 1;
    }
  }
  const std::size_t w = static_cast<std::size_t>(c.width);
  if (w == 0 || w == out.size()) return out;
  if (w < out.size()) return out.substr(0, w);
  return out + std::string(w - out.size(), ' ');
}

}  // namespace veq::sql
