// Capability (".tb") files: one line per server, read from the files and
// directories of VEQ_RADAZE (';'-separated; default: servers/radaze under
// the installation root).
//
// Line format: a backslash right before a line end joins the next line.
// The separator is the first ':' or ';' before any '"' (default ':'). A
// quoted part keeps everything between its quotes; outside quotes every
// character of code 32 or below is dropped. A line then starting with '*'
// or '#' is a comment. First field: the entry name; the others key=value,
// where "${NAME}" in a value is the ambassador's variable NAME (empty when
// unset). Lines longer than kMaxLine, fields without '=', unknown keys and
// lines without a name are ignored with a warning; values longer than
// their key's capacity are cut; a later line of the same name wins.
// Files are changed by writing a new file beside the original and renaming
// it over the original.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tam_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/osd.h"
#include "veq/tlv_levl.h"

namespace {
namespace tam_cap_local {

constexpr std::size_t kMaxLine = 4096;

struct Key {
  const char *name;
  std::size_t cap;
};
const Key kKeys[] = {{"fn", 199}, {"ln", 99}, {"nd", 59}, {"do", 59}, {"us", 59}, {"oc", 59}, {"as", 59},
                     {"du", 59},  {"db", 59}, {"tt", 59}, {"wd", 199}, {"cl", 59}, {"co", 199}, {"sc", 59},
                     {"ie", 59},  {"en", 199}, {"mi", 59}, {"pr", 59}, {"ui", 59}, {"gi", 59}, {"dt", 59}};

void warn(const std::string &text) { tam_omsg(("VEQTAM: Warning. " + text).c_str()); }

// The capacity of key, 0 when the key is unknown.
std::size_t keyCap(const std::string &k) {
  for (const Key &key : kKeys)
    if (k == key.name) return key.cap;
  if (k.size() > 1 && k[0] == 'p' && std::all_of(k.begin() + 1, k.end(), ::isdigit) && k[1] != '0') return 59;
  return 0;
}

std::string subst(const std::string &v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '$' && i + 1 < v.size() && v[i + 1] == '{') {
      const std::size_t end = v.find('}', i + 2);
      if (end != std::string::npos) {
        const char *val = std::getenv(v.substr(i + 2, end - i - 2).c_str());
        if (val) out += val;
        i = end;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

std::string base(const std::string &path) {
  const std::size_t s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

bool ieq(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Splits text into logical lines (joined continuation lines).
std::vector<std::string> logicalLines(const std::string &text) {
  std::vector<std::string> out;
  std::string cur;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t nl = text.find('\n', i);
    std::string phys = text.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
    if (!phys.empty() && phys.back() == '\r') phys.pop_back();
    if (nl != std::string::npos && !phys.empty() && phys.back() == '\\') {
      phys.pop_back();
      cur += phys;
    } else {
      cur += phys;
      out.push_back(cur);
      cur.clear();
    }
    if (nl == std::string::npos) break;
    i = nl + 1;
  }
  return out;
}

bool readFile(const std::string &path, std::string &out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// Writes text as path: a new file beside it, then renamed over it.
bool rewrite(const std::string &path, const std::string &text) {
  const std::string tmp = path + ".new." + std::to_string(getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool isDir(const std::string &p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool isFile(const std::string &p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every capability file, in path order (a directory's files sorted by name).
std::vector<std::string> capFiles() {
  std::vector<std::string> out;
  for (const std::string &el : tam_cappath()) {
    if (isFile(el)) {
      out.push_back(el);
    } else if (isDir(el)) {
      std::vector<std::string> names;
      if (DIR *d = ::opendir(el.c_str())) {
        while (const dirent *de = ::readdir(d)) {
          const std::string n = de->d_name;
          if (n.size() > 3 && strcasecmp(n.c_str() + n.size() - 3, ".tb") == 0 && isFile(el + "/" + n))
            names.push_back(n);
        }
        ::closedir(d);
      }
      std::sort(names.begin(), names.end());
      for (const auto &n : names) out.push_back(el + "/" + n);
    }
  }
  return out;
}

TAM_CAP *findIn(std::list<TAM_CAP> &l, const std::string &name) {
  for (auto &e : l)
    if (e.name == name) return &e;
  return nullptr;
}

// The entry name of a logical line, empty for comments and bad lines.
std::string lineName(const std::string &line) {
  TAM_CAP e;
  std::string saved;
  if (line.size() > kMaxLine) return {};
  // Parse quietly: only the name is needed.
  std::size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) <= 32) ++i;
  if (i >= line.size()) return {};
  const unsigned char c = static_cast<unsigned char>(line[i]);
  if (!std::isalpha(c) && c < 192) return {};
  return tam_icap(line, e) ? e.name : std::string();
}

}  // namespace tam_cap_local
}  // namespace

std::vector<std::string> tam_cappath() {
  std::vector<std::string> out;
  std::string list;
  if (const char *r = std::getenv("VEQ_RADAZE"); r && *r) {
    list = r;
  } else {
    const char *root = osdveqroot(comGetDllHandle());
    list = std::string(root ? root : "") + "/servers/radaze";
  }
  std::size_t i = 0;
  while (i <= list.size()) {
    const std::size_t s = list.find(';', i);
    std::string el = list.substr(i, s == std::string::npos ? std::string::npos : s - i);
    while (el.size() > 1 && el.back() == '/') el.pop_back();
    if (!el.empty()) out.push_back(el);
    if (s == std::string::npos) break;
    i = s + 1;
  }
  return out;
}

bool tam_icap(const std::string &line, TAM_CAP &e) {
  e = TAM_CAP{};
  if (line.size() > tam_cap_local::kMaxLine) {
    tam_cap_local::warn("Capability line longer than " + std::to_string(tam_cap_local::kMaxLine) + " characters ignored");
    return false;
  }
  char sep = ':';
  for (char c : line) {
    if (c == '"') break;
    if (c == ':' || c == ';') {
      sep = c;
      break;
    }
  }
  constexpr char kMark = '\x01';
  std::string clean;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      clean += c == kMark ? ' ' : c;
    } else if (c == sep) {
      clean += kMark;
    } else if (static_cast<unsigned char>(c) > 32) {
      clean += c;
    }
  }
  if (clean.empty() || clean[0] == '*' || clean[0] == '#') return false;
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    const std::size_t m = clean.find(kMark, i);
    fields.push_back(clean.substr(i, m == std::string::npos ? std::string::npos : m - i));
    if (m == std::string::npos) break;
    i = m + 1;
  }
  if (fields[0].empty()) {
    tam_cap_local::warn("Capability line without a name ignored");
    return false;
  }
  e.name = fields[0].substr(0, 14);
  e.capline = clean;
  std::replace(e.capline.begin(), e.capline.end(), kMark, sep);
  std::string us, oc, as, du, db, tt, sc, ie;
  std::vector<std::string> params;
  for (std::size_t f = 1; f < fields.size(); ++f) {
    const std::string &fld = fields[f];
    if (fld.empty()) continue;
    const std::size_t eq = fld.find('=');
    if (eq == std::string::npos || eq == 0) {
      tam_cap_local::warn("Field \"" + fld.substr(0, 40) + "\" of " + e.name + " ignored");
      continue;
    }
    const std::string key = fld.substr(0, eq);
    const std::size_t cap = tam_cap_local::keyCap(key);
    if (!cap) {
      tam_cap_local::warn("Unknown key " + key.substr(0, 40) + " of " + e.name + " ignored");
      continue;
    }
    std::string val = tam_cap_local::subst(fld.substr(eq + 1));
    if (val.size() > cap) val.resize(cap);
    e.keys.emplace_back(key, val);
    if (key == "fn") e.file_name = val;
    else if (key == "ln") e.linkage = val.substr(0, 14);
    else if (key == "nd") e.ndname = val.substr(0, 30);
    else if (key == "us") us = val;
    else if (key == "oc") oc = val;
    else if (key == "as") as = val;
    else if (key == "du") du = val;
    else if (key == "db") db = val;
    else if (key == "tt") tt = val;
    else if (key == "wd") e.workdir = val;
    else if (key == "cl") e.cls = val;
    else if (key == "co") e.comment = val;
    else if (key == "sc") sc = val;
    else if (key == "ie") ie = val;
    else if (key == "en") e.envvars = val;
    else if (key == "mi") e.maxinst = static_cast<int32_t>(std::strtol(val.c_str(), nullptr, 10));
    else if (key == "pr") e.profile = val;
    else if (key[0] == 'p') {
      const std::size_t n = std::strtoul(key.c_str() + 1, nullptr, 10);
      if (params.size() < n) params.resize(n);
      params[n - 1] = val;
    }
  }
  if (e.file_name.empty()) e.file_name = e.name;
  if (!e.ndname.empty() && tam_cap_local::ieq(e.ndname, tam_cur.node)) e.ndname.clear();
  const std::string &u = us.empty() ? oc : us;
  e.usage = !u.empty() && u[0] == 'm' ? TAM_US_MULTI : !u.empty() && u[0] == 'd' ? TAM_US_DLL : TAM_US_SINGLE;
  if (e.usage == TAM_US_MULTI) {
    e.assign = as.empty() ? TAM_AS_ALL
               : as[0] == 'u' ? TAM_AS_USER
               : as[0] == 'g' ? TAM_AS_GROUP
               : as[0] == 't' ? TAM_AS_TERM
                              : TAM_AS_ALL;
    if (!du.empty() && du[0] == 'p') e.duration = TAM_DU_PERMANENT;
  }
  if (!db.empty() && db[0] == 'y' && e.ndname.empty()) e.debuggable = 1;
  if (!tt.empty() && (tt[0] == 'u' || tt[0] == 'r')) {
    e.termkind = tt[0] == 'u' ? 1 : 2;
    e.usage = TAM_US_SINGLE;
    e.assign = TAM_AS_NONE;
    e.duration = TAM_DU_WHENUSER;
  }
  // A working directory counts only as an absolute path.
  if (!e.workdir.empty() && e.workdir[0] != '/') e.workdir.clear();
  if (!sc.empty() && sc[0] == 'g') e.scope = 1;
  if (!ie.empty() && ie[0] == 'y') e.inherit = 1;
  e.argv.push_back(tam_cap_local::base(e.file_name).substr(0, 14));
  // Arguments are numbered without gaps: p1 .. up to the first missing one.
  for (std::size_t n = 0; n < params.size(); ++n) {
    bool given = false;
    for (const auto &kv : e.keys) given = given || kv.first == "p" + std::to_string(n + 1);
    if (!given) break;
    e.argv.push_back(params[n]);
  }
  return true;
}

int tam_rcap(std::list<TAM_CAP> &out) {
  out.clear();
  for (const std::string &file : tam_cap_local::capFiles()) {
    std::string text;
    if (!tam_cap_local::readFile(file, text)) {
      tam_cap_local::warn("Cannot read " + file);
      continue;
    }
    for (const std::string &line : tam_cap_local::logicalLines(text)) {
      TAM_CAP e;
      if (!tam_icap(line, e)) continue;
      if (TAM_CAP *old = tam_cap_local::findIn(out, e.name)) {
        tam_cap_local::warn(e.name + " redefined");
        *old = std::move(e);
      } else {
        out.push_back(std::move(e));
      }
    }
  }
  return 0;
}

int tam_chcap() {
  for (auto &e : tam_cur.cap) e.expath.clear();
  std::list<TAM_CAP> fresh;
  int rc = tam_rcap(fresh);
  if (rc) return rc;
  tam_cur.ncap = std::move(fresh);
  tam_isnd();
  const bool local = !tam_cur.pb || !tam_cur.pb->nd[0] || tam_cap_local::ieq(tam_cur.pb->nd, tam_cur.node);
  if (local && tam_cur.recovery && !tam_cur.snd.empty()) {
    rc = tam_fetchglobal();
    if (rc) return rc;
  }
  for (auto it = tam_cur.cap.begin(); it != tam_cur.cap.end();) {
    TAM_CAP *n = tam_cap_local::findIn(tam_cur.ncap, it->name);
    if (n && n->capline == it->capline) {
      for (auto nit = tam_cur.ncap.begin(); nit != tam_cur.ncap.end(); ++nit)
        if (&*nit == n) {
          tam_cur.ncap.erase(nit);
          break;
        }
      ++it;
      continue;
    }
    // A changed or removed definition: its instances end with their last client.
    for (auto &s : tam_cur.pstat) {
      if (s.name != it->name || (s.state != TAM_ST_LOADING && s.state != TAM_ST_RUNNING)) continue;
      s.duration = TAM_DU_WHENUSER;
      if (s.clients.empty()) tam_kill(s);
    }
    it = tam_cur.cap.erase(it);
  }
  tam_cur.cap.splice(tam_cur.cap.begin(), tam_cur.ncap);
  return 0;
}

TAM_CAP *tam_gscap(const char *name) {
  std::string look = name ? name : "";
  for (std::size_t step = 0; step <= tam_cur.cap.size(); ++step) {
    // Clients name a server without regard to case ("MAILSRV" finds the
    // entry "mailsrv"); an entry of the exact name comes first.
    TAM_CAP *e = tam_cap_local::findIn(tam_cur.cap, look);
    for (auto it = tam_cur.cap.begin(); !e && it != tam_cur.cap.end(); ++it)
      if (tam_cap_local::ieq(it->name, look)) e = &*it;
    if (!e) return nullptr;
    if (e->linkage.empty()) return e;
    look = e->linkage;
  }
  return nullptr;  // linkages that lead round in a circle
}

int tam_licap() {
  const std::string pat = tam_cur.pb->cl;
  std::vector<const TAM_CAP *> hits;
  for (const auto &e : tam_cur.cap)
    if (pat.empty() || fnmatch(pat.c_str(), e.cls.c_str(), 0) == 0) hits.push_back(&e);
  if (hits.empty()) return TAM_NOTFOUND;
  auto nodeOf = [](const TAM_CAP *e) {
    return !e->ndname.empty() ? e->ndname : !tam_cur.node.empty() ? tam_cur.node : std::string("-");
  };
  std::size_t wn = 0, wd = 0;
  for (const TAM_CAP *e : hits) {
    wn = std::max(wn, e->name.size());
    wd = std::max(wd, nodeOf(e).size());
  }
  std::string list;
  for (const TAM_CAP *e : hits) {
    std::string n = e->name, d = nodeOf(e);
    n.resize(wn + 1, ' ');
    d.resize(wd + 1, ' ');
    list += "<li>" + n + d + (e->cls.empty() ? "-" : e->cls) + "," + e->comment;
  }
  TLV_ADM *l = tam_ansl();
  if (!l) return TAM_NOMEM;
  const bool ok = tlv_wapp(l, TLV_BYTES, "li", static_cast<int32_t>(list.size() + 1), list.c_str()) != nullptr;
  tlv_lcl(l);
  return ok ? 0 : TAM_NOMEM;
}

int tam_gecap() {
  const TAM_CAP *e = tam_cap_local::findIn(tam_cur.cap, tam_cur.pb->sn);
  if (!e || e->keys.empty()) return TAM_NOTFOUND;
  TLV_ADM *l = tam_ansl();
  if (!l) return TAM_NOMEM;
  int rc = tai_wtxt(l, "entry", e->name.c_str());
  for (const auto &kv : e->keys)
    if (!rc && !kv.second.empty()) rc = tai_wtxt(l, kv.first.c_str(), kv.second.c_str());
  tlv_lcl(l);
  return rc ? TAM_NOMEM : 0;
}

int tam_apcap() {
  std::string file, entry;
  std::string line;
  const auto items = tam_items(0xD403);
  for (const auto &kv : items) {
    if (kv.first == "file") file = kv.second;
    if (kv.first == "entry") entry = kv.second;
  }
  // The file is a name in a capability directory, never a path.
  if (file.find('/') != std::string::npos || file.find("..") != std::string::npos) return TAM_NOTFOUND;
  std::string path;
  for (const std::string &name : {file, std::string("radaze")}) {
    if (name.empty() || !path.empty()) continue;
    for (const std::string &dir : tam_cappath())
      if (tam_cap_local::isDir(dir) && tam_cap_local::isFile(dir + "/" + name + ".tb")) {
        path = dir + "/" + name + ".tb";
        break;
      }
  }
  if (path.empty()) return TAM_NOTFOUND;
  line = entry;
  for (const auto &kv : items) {
    const std::string &k = kv.first, &v = kv.second;
    if (v.empty() || !(k.size() < 3 || k[0] == 'p') || k == "file" || k == "entry") continue;
    for (char c : v)
      if (static_cast<unsigned char>(c) < 32 || c == '"') return TAM_BADREQ;  // would break the line
    const bool quote = k == "fn" || k == "wd" || k == "cl" || k == "co" || k[0] == 'p';
    if (!quote && v.find_first_of(":;\\") != std::string::npos) return TAM_BADREQ;
    line += ":" + k + "=" + (quote ? "\"" + v + "\"" : v);
  }
  for (char c : entry)
    if (static_cast<unsigned char>(c) <= 32 || c == ':' || c == ';' || c == '"') return TAM_BADREQ;
  const unsigned char c0 = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
  if (!std::isalpha(c0) && c0 < 192) return TAM_BADREQ;
  std::string text;
  if (!tam_cap_local::readFile(path, text)) return TAM_NOTFOUND;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += line + "\n";
  return tam_cap_local::rewrite(path, text) ? 0 : TAM_NOMEM;
}

int tam_decap() {
  const std::string sn = tam_cur.pb->sn;
  if (sn.empty()) return 0;
  bool removed = false;
  for (const std::string &file : tam_cap_local::capFiles()) {
    std::string text;
    if (!tam_cap_local::readFile(file, text)) continue;
    // Physical lines grouped into logical ones, so that continuations go too.
    std::string out, group;
    bool changed = false;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t nl = text.find('\n', i);
      const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
      std::string phys = text.substr(i, end - i);
      group += phys;
      std::string body = phys;
      while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
      i = end;
      if (!body.empty() && body.back() == '\\' && i < text.size()) continue;
      if (tam_cap_local::lineName(tam_cap_local::logicalLines(group)[0]) == sn) changed = true;
      else out += group;
      group.clear();
    }
    out += group;
    if (changed) {
      if (!tam_cap_local::rewrite(file, out)) return TAM_NOMEM;
      removed = true;
    }
  }
  return removed ? 0 : TAM_NOTFOUND;
}

int tam_geglobal() {
  TLV_ADM *msg = tam_cur.cb->bid;
  while (tlv_ditem(msg, 0xD405, nullptr) == 0) {
  }
  for (const auto &e : tam_cur.cap) {
    const TAM_CAP *d = e.linkage.empty() ? &e : tam_gscap(e.linkage.c_str());
    if (!d || !d->scope) continue;
    TLV_ADM *l = tlv_loa(msg, 0xD405, nullptr, nullptr);
    if (!l) return TAM_NOMEM;
    int rc = tai_wtxt(l, "entry", e.name.c_str());
    if (!rc) rc = tai_wtxt(l, "nd", tam_cur.node.c_str());
    if (!rc) rc = tai_wtxt(l, "cl", d->cls.c_str());
    if (!rc) rc = tai_wtxt(l, "co", d->comment.c_str());
    if (!rc) rc = tai_wtxt(l, "ie", d->inherit ? "yes" : "no");
    if (!rc) rc = tai_wtxt(l, "en", d->envvars.c_str());
    tlv_lcl(l);
    if (rc) return TAM_NOMEM;
  }
  return 0;
}
