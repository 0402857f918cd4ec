// veqdoc's request: the request buffer into the record, the checks of names
// and base directory, the dispatch and the reply.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "veq/bind_cfh.h"
#include "veq/bind_osd.h"
#include "veq/com_below.h"
#include "veq/dfl.h"

namespace {

DFL_STATE state;

constexpr const char *kReply = "veqdoc";
constexpr int kMaxName = 12;

const char *const kManual[] = {
    "NAME",
    "\tveqdoc - VEQ Document Filing UPS",
    "",
    "SYNOPSIS",
    "\tCalled as a UPS from the VEQ interpreter",
    "",
    "DESCRIPTION",
    "\tWhen started veqdoc automatically creates a default folder",
    "\t($VEQ_DBDIR\\DOCBASE\\CABINET\\DRAWER\\FOLDER) for filing and a \"work\"",
    "\tfolder used internally to print current document",
    "\t($VEQ_DBDIR\\DOCBASE\\_D\\_D\\_D) if they are not already present.",
    "",
    "\tThis version is made to use LAN Manager communication interface.",
    "",
    "ENVIRONMENT",
    "",
    nullptr,
};

const char *const kWords[] = {"init", "kill", "open", "close", "cont", "ddescr", "query", "fmaint", "modown", "exit"};

struct Word {
  const char *word;
  uint16_t flag;
};
const Word kCont[] = {{"store", DFL_STORE}, {"repl", DFL_REPL}, {"retr", DFL_RETR}, {"rem", DFL_REM}, {"force", DFL_FORCE}};
const Word kQuery[] = {{"exists", DFL_EXISTS}, {"accwr", DFL_ACCWR}, {"accrd", DFL_ACCRD}, {"expand", DFL_EXPAND}};
const Word kFmaint[] = {{"create", DFL_CREATE}, {"delete", DFL_DELETE}, {"copy", DFL_COPY}};
const Word kModown[] = {{"get", DFL_GET}, {"set", DFL_SET}};
const Word kLevel[] = {{"level", DFL_LEVEL},     {"dbase", DFL_DBASE},   {"cabinet", DFL_CABINET},
                       {"drawer", DFL_DRAWER},   {"folder", DFL_FOLDER}, {"doc", DFL_DOC}};

// The flag of the first word of the group found in the text.
template <size_t N>
uint16_t first(const Word (&group)[N], const std::string &sf) {
  for (const Word &w : group)
    if (sf.find(w.word) != std::string::npos) return w.flag;
  return 0;
}

void reply(const char *name, const std::string &value) { veq_pack(0x201, UPS_T_TEXT, value.c_str(), name, kReply); }

// A native path, lexically normalised, of a path of the system.
std::filesystem::path native(const std::string &p) {
  char buf[4096];
  if (!osd_path_map(p.c_str(), buf, sizeof buf)) return {};
  return std::filesystem::path(buf).lexically_normal();
}

// True when dir names the server's own base directory or one below it;
// below gets the names of dir below the base, each one path component.
bool belowBase(const std::string &dir, std::vector<std::string> &below) {
  below.clear();
  for (size_t i = 0, j; i <= dir.size(); i = j + 1) {
    j = dir.find_first_of("\\/", i);
    if (j == std::string::npos) j = dir.size();
    if (dir.compare(i, j - i, "..") == 0) return false;
  }
  const std::filesystem::path base = native(osd_dbdir() ? osd_dbdir() : "");
  const std::filesystem::path d = native(dir);
  if (base.empty() || d.empty()) return false;
  auto b = base.begin(), e = d.begin();
  for (; b != base.end(); ++b, ++e) {
    if (b->empty()) continue;  // a trailing separator
    if (e == d.end() || *b != *e) return false;
  }
  for (; e != d.end(); ++e)
    if (!e->empty() && *e != ".") below.push_back(e->string());
  return true;
}

// A decimal number item as 16 bits.
uint16_t number(const char *text) { return static_cast<uint16_t>(usk_atol(text)); }

// Reads the request buffer into the record; false when a name or the base
// directory is refused.
bool readRequest(const char *image, std::string &sf, bool &haveSf) {
  DFL_D &d = state.d;
  bool ok = true;
  char *v = nullptr;
  auto item = [&](const char *name) { return veq_unpack(8, image, &v, name) == 0 && v; };
  if (item("mf")) {
    d.mf = DFL_INIT;  // any other word selects init
    for (int i = 0; i < 10; ++i)
      if (std::strcmp(v, kWords[i]) == 0) d.mf = i;
  }
  haveSf = item("sf");
  if (haveSf) sf = v;
  struct {
    const char *item;
    std::string *field;
  } names[] = {{"db", &d.db}, {"ca", &d.ca}, {"dr", &d.dr}, {"fo", &d.fo}, {"do", &d.doc}};
  for (auto &n : names)
    if (item(n.item)) {
      if (*v && !dfl_name(v)) ok = false;
      else *n.field = v;
    }
  if (item("ru")) d.ru = number(v);
  if (item("mo")) d.mo = number(v);
  if (item("rc")) d.rc = usk_atol(v);
  if (item("xc")) d.xc = usk_atol(v);
  // The user and group are the pipe peer's, whatever the request says.
  d.ui = static_cast<uint16_t>(veq_guid());
  d.gi = static_cast<uint16_t>(veq_ggid());
  state.base = osd_dbdir() ? osd_dbdir() : "";
  state.root = native(state.base).string();
  state.below.clear();
  if (item("dbdir")) {
    if (!belowBase(v, state.below)) ok = false;
    else state.base = v;
  }
  // A base through a link is another base.
  if (ok && !state.below.empty() && !com_below_dir(state.root.c_str(), state.below, state.below.size()) &&
      errno != ENOENT)
    ok = false;
  while (state.base.size() > 1 && (state.base.back() == '\\' || state.base.back() == '/')) state.base.pop_back();
  return ok;
}

void answer() {
  const DFL_D &d = state.d;
  reply("rc", std::to_string(d.rc));
  reply("xc", std::to_string(d.xc));
  reply("db", d.db);
  reply("ca", d.ca);
  reply("dr", d.dr);
  reply("fo", d.fo);
  reply("do", d.doc);
}

}  // namespace

DFL_STATE &dfl_state(void) { return state; }

uint16_t dfl_flags(int mf, const std::string &sf) {
  switch (mf) {
    case DFL_CONT: return static_cast<uint16_t>(first(kCont, sf) | (sf.find("runit") != std::string::npos ? DFL_RUNIT : 0));
    case DFL_QUERY: return static_cast<uint16_t>(first(kQuery, sf) | first(kLevel, sf));
    case DFL_FMAINT: return static_cast<uint16_t>(first(kFmaint, sf) | first(kLevel, sf));
    case DFL_MODOWN: return static_cast<uint16_t>(first(kModown, sf) | first(kLevel, sf));
    default: return 0;
  }
}

bool dfl_name(const std::string &name) {
  if (name.empty() || name.size() > kMaxName || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

void dfl_cerrno(int32_t e) {
  // A path that does not exist is the file commands' 23.
  if (e == ENOENT || e == ENOTDIR) e = 23;
  state.d.rc = e == 23 ? 2 : e == CFH_E_EXISTS ? 1 : 11;
  state.d.xc = e;
}

extern "C" {

int (*const dfl_ftab[])(void) = {dfl_init, dfl_kill, dfl_open, dfl_close, dfl_cont,
                                 dfl_ddescr, dfl_query, dfl_fmaint, dfl_modown, dfl_kill};
const int dfl_fsiz = sizeof dfl_ftab / sizeof dfl_ftab[0];

int dfl_dinit(void) {
  state.d = DFL_D{};
  state.base = osd_dbdir() ? osd_dbdir() : "";
  state.root = native(state.base).string();
  state.below.clear();
  if (cfh_cbinit(&state.cb) != 0 || !state.cb) return 51;
  state.cb->owns = 1;
  if (cfh_remem(state.cb, 1024) != 0) return 51;
  state.cb->mode = 0666;
  return 0;
}

void dfl_uinit(int, char **) {
  usk_opts("veqdoc", kManual);
  dfl_dinit();
}

int16_t dfl_func(int argc, char **argv, int, char **) {
  if (argc != 2 || !usk_isimage(argv[1]) || !state.cb) return 90;
  DFL_D &d = state.d;
  std::string sf;
  bool haveSf = false;
  const bool ok = readRequest(argv[1], sf, haveSf);
  d.sf = haveSf ? dfl_flags(d.mf, sf) : 0;
  state.cb->mode = d.mo;
  state.cb->acheck = d.ui;
  d.xc = 0;
  if (d.db.empty()) d.db = "DOCBASE";
  if (d.ca.empty()) d.ca = "CABINET";
  if (d.dr.empty()) d.dr = "DRAWER";
  if (d.fo.empty()) d.fo = "FOLDER";
  if (d.mf < 0 || d.mf >= dfl_fsiz) return 99;
  if (!ok) {
    d.rc = 90;
  } else {
    state.req = argv[1];
    const int rc = dfl_ftab[d.mf]();
    state.req = nullptr;
    if (rc < 0) dfl_cerrno(state.cb->err);
    else d.rc = rc;
  }
  answer();
  return 0;
}

}  // extern "C"
