// The front of veqprt: the service table, the request flow, console mode,
// "tofile", "list", "syntax", "ident", the printing run with its object name
// forms and directory printout, the dispatch by object type and the reading
// of an object.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "prt_int.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_misc.h"

namespace {

using prt::st;

const char *txt(USK_VALUE v) { return reinterpret_cast<const char *>(v); }

const char *const kManual[] = {
    "NAME",
    "\tUPS veqprt",
    "",
    "SYNOPSIS",
    "\tcall ups(\"veqprt\",\"tofield\",objdir,objname,option)",
    "",
    "DESCRIPTION",
    "\tveqprt prints a description of an object stored on a VEQ file.",
    "\tveqprt is a VEQ UPS.",
    "",
    "\tObject types are:",
    "\t\tDS - Data section",
    "\t\tDM - Dialogue model",
    "\t\tSK - Softkey set",
    "\t\tBS - Basic subroutine set",
    "",
    "ENVIRONMENT",
    "",
    "OPTIONS",
    "\tshort\tshort printout",
    "\tfull\tfull printout",
    "",
    nullptr,
};

constexpr size_t kDirMax = 81;
constexpr size_t kListMax = 20480;
constexpr size_t kQueryBuf = 12000;

// Directory of a run: at most 81 characters, a final ".koz" cut off, and
// the handler's test. 0 or 101/102/105.
int takeDir(const char *dir, size_t limit) {
  std::string d = dir ? dir : "";
  if (d.size() > limit) return 102;
  const size_t dot = d.rfind('.');
  if (dot != std::string::npos && d.compare(dot, std::string::npos, ".koz") == 0) d.erase(dot);
  st().dir = d;
  int32_t *status = nullptr;
  const int rc = fih_TestDirectory(&status, d.c_str(), nullptr);
  if (rc == 0) return 0;
  if (rc == 20 && status && status[1] == 1) return 101;
  if (rc == 20 && status && status[1] == 0) return 101;
  return 105;
}

std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Object name forms: "NAME.dm" names an object, "dm" a type. 0 or 107.
int getType(const char *name, std::string &objName, std::string &type, int &filter) {
  const std::string n = name ? name : "";
  filter = 0;
  const size_t dot = n.rfind('.');
  if (dot != std::string::npos) {
    type = upper(n.substr(dot + 1));
    objName = n.substr(0, dot);
    return 0;
  }
  type = upper(n);
  const int letter = type.size() == 2 ? fih_cftyp(type.c_str()) : 0;
  if (!letter) return 107;
  filter = letter;
  objName.clear();
  return 0;
}

bool printable(const std::string &name) {
  for (unsigned char c : name)
    if (!((c >= 0x20 && c <= 0x7E) || c >= 0xA0)) return false;
  return true;
}

// Directory printout: every object of the directory (or of the type
// filter), ordered by type letter and name.
int printDirectory() {
  prt::State &s = st();
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(uint16_t(kQueryBuf), &buf)) return 105;
  int32_t *status = nullptr;
  if (fih_Query(&status, s.filter, s.dir.c_str(), &buf, nullptr)) {
    fih_BufFree(&buf);
    return 105;
  }
  int16_t size = 0;
  fih_BufSize(&buf, &size);
  const size_t room = uint16_t(size);
  const size_t used = strnlen(reinterpret_cast<const char *>(buf), room);
  const std::string answer(reinterpret_cast<const char *>(buf), used);
  if (fih_BufFree(&buf)) return 105;
  std::vector<std::string> records;
  records.reserve(100);
  size_t pos = 0;
  while (pos < answer.size()) {
    size_t nl = answer.find('\n', pos);
    if (nl == std::string::npos) nl = answer.size();
    std::string entry = answer.substr(pos, nl - pos);
    pos = nl + 1;
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (entry.empty()) continue;
    int letter;
    std::string name;
    if (s.filter) {
      letter = s.filter;
      name = entry;
    } else {
      const size_t dot = entry.rfind('.');
      std::string code = dot == std::string::npos ? "" : entry.substr(dot + 1, 6);
      name = dot == std::string::npos ? entry : entry.substr(0, dot);
      letter = fih_cftyp(upper(code).c_str());
      if (!letter) return 108;
    }
    if (!printable(name)) continue;
    records.push_back(std::string(1, char(letter)) + name.substr(0, 32));
  }
  // Exchange sort from the end towards the front, as byte strings.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = records.size(); i-- > 1;)
      if (records[i - 1] > records[i]) {
        std::swap(records[i - 1], records[i]);
        swapped = true;
      }
  }
  for (const std::string &r : records) {
    char code[3] = {0, 0, 0};
    fih_cwtyp(static_cast<unsigned char>(r[0]), code);
    std::string name = r.substr(1);
    name = name.substr(0, name.find(' '));
    prt_object(name.c_str(), code);
    if (s.werr) return 40;
  }
  return 0;
}

}  // namespace

namespace prt {

int readObject(int letter, const char *name, std::vector<uint8_t> &obj, int otherRc) {
  if (st().source) return st().source(letter, name, obj);
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(kObjBuf, &buf)) return 103;
  const unsigned char c0 = name ? static_cast<unsigned char>(name[0]) : 0;
  const bool goodName = name && (std::isdigit(c0) || (c0 < 0x80 && std::isalpha(c0)) || c0 >= 192) &&
                        std::strlen(name) < 33;
  int rc = 0;
  if (!goodName) {
    rc = 107;
  } else {
    int32_t *status = nullptr;
    const int r = fih_Read(&status, letter, name, st().dir.c_str(), &buf);
    if (r == 20) {
      const int detail = status ? status[1] : 0;
      rc = detail == 2 ? 109 : detail == 3 ? 110 : 107;
    } else if (r) {
      rc = otherRc;
    } else {
      int16_t size = 0;
      fih_BufSize(&buf, &size);
      obj.assign(buf, buf + uint16_t(size));
    }
  }
  if (fih_BufFree(&buf) && rc == 0) rc = 103;
  return rc;
}

bool items(const uint8_t *p, size_t n, std::vector<AscItem> &out) {
  size_t pos = 0;
  while (pos + 4 <= n) {
    AscItem it;
    if (!asc_tlvItem(p + pos, n - pos, &it) || it.len < 4) return false;
    if (!it.deleted()) out.push_back(it);
    pos += it.step();
  }
  return true;
}

bool items(const AscItem &constr, std::vector<AscItem> &out) {
  if (!constr.constr) return false;
  return items(constr.value, constr.vlen, out);
}

const AscItem *named(const std::vector<AscItem> &v, const char *name) {
  for (const AscItem &it : v)
    if (it.named && it.name && std::strcmp(it.name, name) == 0) return &it;
  return nullptr;
}

std::string text(const AscItem &it) {
  if (it.constr || !it.value) return {};
  const char *v = reinterpret_cast<const char *>(it.value);
  return std::string(v, strnlen(v, it.vlen));
}

bool topItem(const std::vector<uint8_t> &obj, uint16_t type, AscItem &top) {
  if (obj.size() < 4) return false;
  if (!asc_tlvItem(obj.data(), obj.size(), &top)) return false;
  return top.constr && (top.type & 0x7FFF) == (type & 0x7FFF);
}

}  // namespace prt

extern "C" {

const USK_FUNC5 prt_ot[] = {
    {"tofile", "write a printout of an object to a file",
     "call ups(\"veqprt\",\"tofile\",objdir,objname,option,filename,char_set)", prt_tfile, USK_R_NONE, "", "", 5,
     {USK_A_TEXT, USK_A_TEXT, USK_A_TEXT, USK_A_TEXT, USK_A_TEXT}},
    {"list", "write a printout of an object to a file", "call ups(\"veqprt\",\"list\",objdir,objname,separator)",
     prt_list, USK_R_NONE, "", "", 3, {USK_A_TEXT, USK_A_TEXT, USK_A_TEXT, USK_A_NONE, USK_A_NONE}},
    {"syntax", "get the syntax of an order", "call ups(\"veqprt\",\"syntax\",\"order\")", prt_synt, USK_R_TEXT, "",
     "text", 1, {USK_A_TEXT, USK_A_NONE, USK_A_NONE, USK_A_NONE, USK_A_NONE}},
    {"ident", "get product identity", "call ups(\"veqprt\",\"ident\")", prt_ident, USK_R_TEXT, "", "text", 0,
     {USK_A_NONE, USK_A_NONE, USK_A_NONE, USK_A_NONE, USK_A_NONE}},
};
const int prt_ot_size = sizeof prt_ot / sizeof prt_ot[0];

int prt_fihopen(void) {
  prt::State &s = st();
  if (s.fihOpen) return 0;
  int32_t *status = nullptr;
  if (fih_Open(&status)) {
    s.busy = 1;
    return 105;
  }
  s.fihOpen = 1;
  s.busy = 0;
  return 0;
}

int prt_object(const char *name, const char *type) {
  const std::string t = type ? type : "";
  int rc;
  if (t == "DS") rc = prt_ds_main(name);
  else if (t == "DM") rc = prt_dm_main(name);
  else if (t == "DX") rc = prt_dx_main(name);
  else if (t == "SK") rc = prt_ms_main(name);
  else if (t == "BS") rc = prt_bs_main(name);
  else if (t == "FD") rc = prt_fd_main(name);
  else if (t == "CT" || t == "UK" || t == "LM") return 0;
  else return 108;
  if (st().werr) return 40;
  if (rc) return rc;
  if (st().console) {
    std::fputs("\n\f", st().out ? st().out : stdout);
    st().column = 0;
    return 0;
  }
  return prt_print("\n\f", 0);
}

int prt_tsrn(const char *dir, const char *name, const char *option) {
  prt::State &s = st();
  const std::string opt = option ? option : "";
  if (opt == "short") s.shortFlag = 1;
  else if (opt == "full") s.shortFlag = 0;
  else return 90;
  if (int rc = takeDir(dir, kDirMax)) return rc;
  s.filter = 0;
  std::string objName, type;
  if (name && *name) {
    int filter = 0;
    if (int rc = getType(name, objName, type, filter)) return rc;
    s.filter = filter;
  }
  int rc = objName.empty() ? printDirectory() : prt_object(objName.c_str(), type.c_str());
  if (s.werr) rc = 40;
  return rc;
}

int prt_tfile(USK_VALUE *, const char *, USK_VALUE dir, USK_VALUE name, USK_VALUE option, USK_VALUE file,
              USK_VALUE charset) {
  const std::string cs = txt(charset) ? txt(charset) : "";
  int pc;
  if (cs == "PC") pc = 1;
  else if (cs == "ANSI") pc = 0;
  else return 90;
  if (!txt(file) || !*txt(file)) return 40;
  FILE *f = std::fopen(txt(file), "a");
  if (!f) return 40;
  prt_setpc(pc);
  prt_setout(f, 0);
  int rc = prt_tsrn(txt(dir), txt(name), txt(option));
  if (std::fclose(f) != 0 && rc == 0) rc = 40;
  if (st().werr) rc = 40;
  prt_setout(nullptr, 0);
  return rc;
}

// The level list of a soft-key set and the subroutine list of a subroutine
// set are in prt_bs.cpp.
int prt_ms_list(const char *name, std::string &text, const char *separator);
int prt_bs_list(const char *name, std::string &text, const char *separator);

int prt_list(USK_VALUE *, const char *, USK_VALUE dir, USK_VALUE name, USK_VALUE separator, USK_VALUE,
             USK_VALUE) {
  std::string text;
  text.reserve(kListMax);
  if (int rc = takeDir(txt(dir), kDirMax)) return rc;
  if (!txt(name) || !*txt(name)) return 90;
  std::string objName, type;
  int filter = 0;
  if (int rc = getType(txt(name), objName, type, filter)) return rc;
  int rc;
  const char *sep = txt(separator) ? txt(separator) : "";
  if (type == "SK") rc = prt_ms_list(objName.c_str(), text, sep);
  else if (type == "BS") rc = prt_bs_list(objName.c_str(), text, sep);
  else return 108;
  veq_pack(1, UPS_T_TEXT, text.c_str(), "text", nullptr);
  return rc;
}

int prt_synt(USK_VALUE *slot, const char *, USK_VALUE order, USK_VALUE, USK_VALUE, USK_VALUE, USK_VALUE) {
  return usk_synt5(prt_ot, prt_ot_size, txt(order), slot);
}

int prt_ident(USK_VALUE *slot, const char *, USK_VALUE, USK_VALUE, USK_VALUE, USK_VALUE, USK_VALUE) {
  return prt_iden(slot);
}

int16_t prt_func(int argc, char **argv, int, char **) {
  if (argc <= 1) return usk_func5(prt_ot, prt_ot_size, 9, argc, argv);
  if (st().busy) return 105;
  if (prt_fihopen()) return 105;
  st().werr = 0;
  const int16_t rc = usk_func5(prt_ot, prt_ot_size, 9, argc, argv);
  return st().werr ? int16_t(40) : rc;
}

void prt_close(UPS_CLNT *) {
  if (st().fihOpen) fih_Close();
  st().fihOpen = 0;
}

void prt_init(int argc, char **argv) {
  usk_opts("veqprt", kManual);
  if (prt_fihopen()) return;
  if (std::getenv("UPS_PORT")) return;
  // Console mode: the arguments after the program's name.
  prt::State &s = st();
  s.console = 1;
  prt_setout(stdout, 1);
  std::vector<const char *> args;
  for (int i = 1; i < argc; ++i)
    if (argv[i] && argv[i][0] != '-') args.push_back(argv[i]);
  int rc;
  if (args.size() == 1) rc = prt_tsrn(args[0], "", "full");
  else if (args.size() == 2) rc = prt_tsrn(args[0], args[1], "full");
  else rc = 90;
  std::fflush(stdout);
  fih_Close();
  std::exit(rc);
}

}  // extern "C"
