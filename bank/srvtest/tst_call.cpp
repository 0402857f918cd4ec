// The script of SRVTEST: one request a line (or lines joined by a final
// '\'), comments, settings, time lines and echo; each request is one call
// of the server through the client call library, and its result buffers
// are printed as "#->" lines.
//
// Request: parameters separated by commas, the function name first. A
// parameter is a plain text up to the next comma (its first character
// always belongs to it), a quoted text ('...' or "...", the rest up to the
// next comma skipped; '' and "" are empty texts) or a field group
// { name=value name=value } that becomes one buffer parameter (pairs
// separated by blanks or commas, the character after the '}' skipped).
#include <cstdlib>
#include <cstring>

#include "tst_int.h"
#include "veq/upx.h"

namespace veq::srvtest {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// A keyword line: the word, then the end or a blank.
bool word(const std::string &line, const char *w) {
  const std::size_t n = std::strlen(w);
  return line.compare(0, n, w) == 0 && (line.size() == n || blank(line[n]));
}

std::string cut(const std::string &name) { return name.substr(0, kNameMax); }

void printList(settings &s, const char *buffer, const char *format) {
  char **list = nullptr;
  if (upx_glst(buffer, &list) != 0 || !list) return;
  for (char **p = list; *p; ++p) std::fprintf(s.out, format, buffer, *p);
  std::free(list);
}

}  // namespace

std::vector<param> tst_parse(const std::string &r) {
  std::vector<param> out;
  std::size_t i = 0;
  const std::size_t n = r.size();
  while (i < n && r[i] == ' ') ++i;
  while (i < n) {
    param p;
    const char c = r[i];
    if (c == '{') {
      p.group = true;
      ++i;
      for (;;) {
        while (i < n && (blank(r[i]) || r[i] == ',')) ++i;
        if (i >= n) break;  // a group without its '}' ends with the text
        if (r[i] == '}') {
          i += 2;  // the '}' and the comma behind it
          break;
        }
        const std::size_t from = i++;
        while (i < n && r[i] != '=' && !blank(r[i]) && r[i] != ',' && r[i] != '}') ++i;
        std::string name = r.substr(from, i - from), value;
        while (i < n && blank(r[i])) ++i;
        if (i < n && r[i] == '=') {
          ++i;
          while (i < n && blank(r[i])) ++i;
          const std::size_t v = i;
          while (i < n && !blank(r[i]) && r[i] != ',' && r[i] != '}') ++i;
          value = r.substr(v, i - v);
        }
        p.fields.emplace_back(std::move(name), std::move(value));
      }
    } else if (c == '\'' || c == '"') {
      const std::size_t close = r.find(c, i + 1);
      p.text = r.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      const std::size_t comma = close == std::string::npos ? std::string::npos : r.find(',', close + 1);
      i = comma == std::string::npos ? n : comma + 1;
    } else {
      const std::size_t comma = r.find(',', i + 1);  // the first character belongs to the text
      p.text = r.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      i = comma == std::string::npos ? n : comma + 1;
    }
    out.push_back(std::move(p));
  }
  return out;
}

int tst_call(settings &s) {
  const std::vector<param> params = tst_parse(s.request);
  s.request.clear();
  int index = 1;
  for (const param &p : params) {
    if (!p.group || p.fields.empty()) upx_pstr(index, p.text.c_str());  // "{}" goes as an empty text
    for (const auto &[name, value] : p.fields) upx_pfld(index, name.c_str(), value.c_str());
    ++index;
  }
  const int rc = upx_exch(s.server.c_str());
  if (rc != 0) {
    std::fprintf(s.out, "#-> !retc %d\n", rc);
    if (const char *v = upx_gfld("stat", "retstat")) std::fprintf(s.out, "#-> stat.retstat %s\n", v);
    if (const char *v = upx_gfld("stat", "errcode")) std::fprintf(s.out, "#-> stat.errcode %s\n", v);
  }
  if (const char *v = upx_gfld("retd", "FILE")) std::fprintf(s.out, "#-> retd.FILE %s\n", v);
  if (s.buffer != "retd") printList(s, "retd", "#-> (%s.%s)\n");
  printList(s, s.buffer.c_str(), "#-> (%s.%s)\n");
  if (!s.buffer2.empty()) printList(s, s.buffer2.c_str(), "#-> (%s.%s)\n");
  return rc;
}

void tst_line(settings &s, const std::string &raw) {
  if (s.echo) std::fprintf(s.out, "%s\n", raw.c_str());
  std::size_t i = 0;
  while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\f')) ++i;
  std::string line = raw.substr(i);
  const bool empty = line.empty();
  const bool continues = !empty && line.back() == '\\';
  if (continues) line.pop_back();
  if (s.continued) {
    s.request += raw.substr(0, continues ? raw.size() - 1 : raw.size());  // leading blanks included
    s.continued = continues;
    if (!continues) tst_call(s);
    return;
  }
  if (empty || line[0] == '#') return;
  if (line.compare(0, 4, "set ") == 0) {
    const std::string rest = line.substr(4);
    for (auto [key, target] : {std::pair{"UPXBUFFERV=", &s.buffer2}, std::pair{"UPXBUFFER=", &s.buffer},
                               std::pair{"UPXSERVER=", &s.server}}) {
      const std::size_t n = std::strlen(key);
      if (rest.compare(0, n, key) == 0) {
        *target = cut(rest.substr(n));
        break;
      }
    }
    return;
  }
  if (word(line, "time")) {
    const std::time_t now = std::time(nullptr);
    std::fprintf(s.out, "#-> %s : %ld\n", line.c_str(), static_cast<long>(now - s.mark));
    s.mark = now;
    return;
  }
  if (word(line, "on") || word(line, "off")) {
    s.echo = word(line, "on");
    return;
  }
  s.request = line;
  s.continued = continues;
  if (!continues) tst_call(s);
}

}  // namespace veq::srvtest
