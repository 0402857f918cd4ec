// The functions of veqskc on the server's one soft-key set.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "veq/sks.h"
#include "veq/str.h"
#include "veq/usk_item.h"
#include "veq/usk_obj.h"

namespace {

SKS_SET the_set;

const char *const kManual[] = {
    "NAME",
    "\tveqskc - VEQ softkey creator UPS\t\t\t\tVEQ",
    "",
    "SYNOPSIS",
    "\tCalled as a UPS from the Softkey Creator",
    "",
    "DESCRIPTION",
    "",
    "ENVIRONMENT",
    "\tVEQ_VCTRL=\tEnable version control on VEQ objects. A dialogue",
    "\t\t\tmodel 'start' in VEQ file 'veqvctrl' will be invoked",
    "\t\t\tin connection with filing operations.",
    "",
    nullptr,
};

void pack(const char *name, const std::string &value) { veq_pack(1, UPS_T_TEXT, value.c_str(), name, nullptr); }

std::string fmt(const char *f, int a, int b = 0, int c = 0) {
  char buf[32];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

// A line number of a request: 1 to 255, else 0.
int lineNumber(const char *text) {
  if (!text || usk_isimage(text)) return 0;
  const int32_t n = usk_atol(text);
  return n >= 1 && n <= 255 ? static_cast<int>(n) : 0;
}

// Reads a line into the reply and makes it the current line: 0, or 3 when
// the set has no such line.
int readLine(int n) {
  auto it = the_set.lines.find(n);
  if (it == the_set.lines.end()) return 3;
  sks_ltob(n, it->second);
  the_set.cur = n;
  return 0;
}

// The text of an object-handler failure of retrieve (store and delete:
// storing true).
const char *handlerText(int rc, int32_t sub, bool storing) {
  if (rc == 20 && (!storing || sub == 1)) return "no code";
  if (rc == 30 && sub == 1) return "object locked";
  if ((rc == 30 && sub == 6) || (storing && rc == 40)) return "request error";
  return "WPH error";
}

bool textArgs(const char *a, const char *b) { return a && b && !usk_isimage(a) && !usk_isimage(b); }

}  // namespace

extern "C" {

const USK_OFUNC sks_ot[] = {
    {"getline", "get one line from softkey set", 2, sks_glin, "call ups(\"sks\",\"getline\",lineno)"},
    {"getprof", "get profile information", 1, sks_gpro, "call ups(\"sks\",\"getprof\")"},
    {"getfirst", "get first line from softkey set", 1, sks_gfir, "call ups(\"sks\",\"getfirst\")"},
    {"getlast", "get last line from softkey set", 1, sks_glas, "call ups(\"sks\",\"getlast\")"},
    {"getnext", "get next line from softkey set", 1, sks_gnex, "call ups(\"sks\",\"getnext\")"},
    {"getprev", "get previous line from softkey set", 1, sks_gpre, "call ups(\"sks\",\"getprev\")"},
    {"putline", "put a softkey line", 3, sks_plin, "call ups(\"sks\",\"putline\",lineno,buf_ref(buf))"},
    {"putprof", "put profile information", 2, sks_ppro, "call ups(\"sks\",\"putprof\",buf_ref(buf))"},
    {"delline", "delete a softkey line", 2, sks_dlin, "call ups(\"sks\",\"delline\",lineno)"},
    {"drop", "drop softkey set and initialize new", 1, sks_drop, "call ups(\"sks\",\"drop\")"},
    {"retrieve", "retrieve of a softkey set", 3, sks_retr, "call ups(\"sks\",\"retrieve\",\"file\",\"set\")"},
    {"store", "store of a softkey set", 3, sks_stor, "call ups(\"sks\",\"store\",\"file\",\"set\")"},
    {"delete", "delete of a softkey set", 3, sks_dele, "call ups(\"sks\",\"delete\",\"file\",\"set\")"},
    {"getlinelist", "get a list of all lines in softkey set", 1, sks_glli, "call ups(\"sks\",\"getlinelist\")"},
    {"syntax", "get the syntax of an order", 2, sks_synt, "call ups(\"sks\",\"syntax\",\"order\")"},
    {"ident", "get product identity", 1, sks_iden, "call ups(\"sks\",\"ident\")"},
};
const int sks_ot_size = sizeof sks_ot / sizeof sks_ot[0];

int sks_err(const char *text, int rc, long sub) {
  veq_pack(0x101, UPS_T_TEXT, text, "err_msg", nullptr);
  if (rc != 0) {
    veq_pack(0x101, UPS_T_TEXT, std::to_string(rc).c_str(), "rc", nullptr);
    veq_pack(0x101, UPS_T_TEXT, std::to_string(sub).c_str(), "ext_rc", nullptr);
  }
  return rc;
}

int sks_glin(char *lineno, char *, char *) { return readLine(lineNumber(lineno)); }

int sks_gfir(char *, char *, char *) {
  return the_set.lines.empty() ? 3 : readLine(the_set.lines.begin()->first);
}

int sks_glas(char *, char *, char *) {
  return the_set.lines.empty() ? 3 : readLine(the_set.lines.rbegin()->first);
}

int sks_gnex(char *, char *, char *) {
  auto it = the_set.lines.upper_bound(the_set.cur);
  return it == the_set.lines.end() ? 3 : readLine(it->first);
}

int sks_gpre(char *, char *, char *) {
  if (the_set.cur == 0) return 3;
  auto it = the_set.lines.lower_bound(the_set.cur);
  if (it == the_set.lines.begin()) return 3;
  return readLine(std::prev(it)->first);
}

int sks_glli(char *, char *, char *) {
  if (the_set.lines.empty()) return 3;
  std::string list;
  for (const auto &[n, bytes] : the_set.lines) {
    std::string title;
    veq::usk::Item it;
    if (veq::usk::findItem(bytes.data(), bytes.size(), 0xC700, it))
      title.assign(reinterpret_cast<const char *>(it.value), strnlen(reinterpret_cast<const char *>(it.value), it.length));
    list += "<li>" + std::to_string(n);
    if (!title.empty()) list += "," + title;
  }
  pack("list", list);
  return 0;
}

// The line is checked before the old one goes, so that a refused request
// leaves the set as it was.
int sks_plin(char *lineno, char *buf, char *) {
  const int n = lineNumber(lineno);
  if (!n || !usk_isimage(buf)) return 90;
  std::vector<uint8_t> line;
  if (!sks_btol(buf, line)) return 51;
  std::vector<uint8_t> old;
  auto it = the_set.lines.find(n);
  if (it != the_set.lines.end()) old = std::move(it->second);
  the_set.lines[n] = std::move(line);
  if (sks_object(the_set).size() > veq::usk::kObjectMax) {
    if (old.empty()) the_set.lines.erase(n);
    else the_set.lines[n] = std::move(old);
    return 51;
  }
  the_set.cur = n;
  return 0;
}

int sks_dlin(char *lineno, char *, char *) {
  return the_set.lines.erase(lineNumber(lineno)) ? 0 : 3;
}

int sks_drop(char *, char *, char *) {
  the_set = SKS_SET{};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  uint8_t *p = the_set.profile;
  p[0] = static_cast<uint8_t>(t.tm_year % 100);
  p[1] = static_cast<uint8_t>(t.tm_mon + 1);
  p[2] = static_cast<uint8_t>(t.tm_mday);
  p[3] = 3;
  p[4] = 0, p[5] = 1;  // version 1
  p[6] = 0, p[7] = 0;  // attribute 0
  p[8] = static_cast<uint8_t>(t.tm_hour);
  p[9] = static_cast<uint8_t>(t.tm_min);
  the_set.hasProfile = true;
  return 0;
}

int sks_gpro(char *, char *, char *) {
  if (!the_set.hasProfile) return 27;
  const uint8_t *p = the_set.profile;
  pack("date", fmt("+%02d%02d%02d", p[0], p[1], p[2]));
  pack("time", fmt("+%02d%02d", p[8], p[9]));
  pack("form_rel", fmt("+%d", p[3]));
  pack("version", fmt("+%d", p[4] << 8 | p[5]));
  pack("attribute", fmt("0x%04x", p[6] << 8 | p[7]));
  return 0;
}

int sks_ppro(char *buf, char *, char *) {
  if (!usk_isimage(buf)) return 90;
  if (!the_set.hasProfile) return 27;
  uint8_t *p = the_set.profile;
  char *v = nullptr;
  if (veq_unpack(8, buf, &v, "date") == 0 && v) {
    const int32_t d = usk_atol(v);
    p[0] = static_cast<uint8_t>(d / 10000), p[1] = static_cast<uint8_t>(d / 100 % 100),
    p[2] = static_cast<uint8_t>(d % 100);
  }
  if (veq_unpack(8, buf, &v, "time") == 0 && v) {
    const int32_t t = usk_atol(v);
    p[8] = static_cast<uint8_t>(t / 100), p[9] = static_cast<uint8_t>(t % 100);
  }
  if (veq_unpack(8, buf, &v, "version") == 0 && v) {
    const int32_t n = usk_atol(v);
    p[4] = static_cast<uint8_t>(n >> 8), p[5] = static_cast<uint8_t>(n);
  }
  if (veq_unpack(8, buf, &v, "attribute") == 0 && v) {
    const int32_t a = atox(v);
    p[6] = static_cast<uint8_t>(a >> 8), p[7] = static_cast<uint8_t>(a);
  }
  p[3] = 3;
  return 0;
}

int sks_retr(char *file, char *set, char *) {
  if (!textArgs(file, set)) return 90;
  std::vector<uint8_t> obj;
  int32_t sub = 0;
  if (int rc = veq::usk::readObject('K', file, set, obj, &sub)) return sks_err(handlerText(rc, sub, false), rc, sub);
  if (sks_parse(obj.data(), obj.size(), the_set) != 0) return sks_err("tlv_wall_error", 51, 0);
  if (!the_set.hasProfile) return 27;
  int rc = 0;
  if (the_set.profile[3] < 3) rc = sks_conv(the_set);
  the_set.cur = the_set.lines.empty() ? 0 : the_set.lines.begin()->first - 1;
  return rc;
}

int sks_stor(char *file, char *set, char *) {
  if (!textArgs(file, set)) return 90;
  if (!the_set.hasProfile && the_set.lines.empty() && the_set.other.empty()) return sks_err("Illegal object", 51, 0);
  int32_t sub = 0;
  if (int rc = veq::usk::writeObject('K', file, set, sks_object(the_set), &sub))
    return sks_err(handlerText(rc, sub, true), rc, sub);
  return 0;
}

int sks_dele(char *file, char *set, char *) {
  if (!textArgs(file, set)) return 90;
  int32_t sub = 0;
  if (int rc = veq::usk::deleteObject('K', file, set, &sub)) return sks_err(handlerText(rc, sub, true), rc, sub);
  return 0;
}

int sks_synt(char *name, char *, char *) {
  for (int i = 0; name && i < sks_ot_size; ++i)
    if (std::string(sks_ot[i].name) == name) pack("text", sks_ot[i].syntax);
  return 3;
}

int sks_iden(char *, char *, char *) { return prt_iden(nullptr); }

void sks_init(int, char **) {
  usk_opts("veqskc", kManual);
  sks_drop(nullptr, nullptr, nullptr);
}

// A client that closes takes its set with it; the next one starts anew.
void sks_close(UPS_CLNT *) { sks_drop(nullptr, nullptr, nullptr); }

int16_t sks_func(int argc, char **argv, int, char **) { return usk_ofunc(sks_ot, sks_ot_size, argc, argv); }

}  // extern "C"

SKS_SET &sks_set() { return the_set; }
