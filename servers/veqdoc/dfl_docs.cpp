// veqdoc's functions on docbases, cabinets, drawers, folders and documents.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/dfl.h"
#include "veq/osd.h"

namespace {

constexpr int kMaxListed = 198;
constexpr size_t kExpandMax = 50000;

DFL_STATE &st() { return dfl_state(); }
DFL_D &rec() { return dfl_state().d; }

void reply(const char *name, const std::string &value) {
  veq_pack(0x201, UPS_T_TEXT, value.c_str(), name, "veqdoc");
}

// Paths of the levels: 1 docbase, 2 cabinet, 3 drawer, 4 folder, 5 document.
std::string path(int level) {
  const DFL_D &d = rec();
  const std::string *names[] = {&d.db, &d.ca, &d.dr, &d.fo, &d.doc};
  std::string p = st().base;
  for (int i = 0; i < level; ++i) p += "\\" + *names[i];
  return p;
}

// Runs a file command on a path: its result (-1 with the block's err).
int fc(int (*op)(CFH_CB *), const std::string &p) {
  std::string copy = p;
  st().cb->path = copy.data();
  const int rc = op(st().cb);
  st().cb->path = nullptr;
  return rc;
}

bool exists(const std::string &p) { return fc(cfh_stat, p) == 0; }

// The path must exist and, when access is checked, grant the access.
int access(const std::string &p, uint16_t what) {
  st().cb->fmode = what;
  return fc(cfh_access, p);
}

// The entries of a directory: 0, or -1 with the block's err.
int list(const std::string &p, std::vector<std::string> &entries, std::string &text) {
  if (fc(cfh_lsdir, p) != 0) return -1;
  text = st().cb->data ? st().cb->data : "";
  for (size_t i = 0; i < text.size();) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) entries.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return 0;
}

// The default name of a cabinet, drawer or folder from the environment: cut
// at its first '\', at most 11 characters; a name that is no single path
// component falls back to the default.
std::string envName(const char *var, const char *deflt) {
  const char *v = veq_getenv(var);
  std::string s = v ? v : "";
  s = s.substr(0, s.find('\\')).substr(0, 11);
  return s.empty() || !dfl_name(s) ? deflt : s;
}

// Creates a directory unless it exists; failures are not reported.
void ensure(const std::string &p) {
  if (!exists(p)) fc(cfh_mkdir, p);
}

}  // namespace

extern "C" {

int dfl_init(void) {
  DFL_STATE &s = st();
  DFL_D &d = s.d;
  s.defCa = envName("VEQ_CABINET", "CABINET");
  s.defDr = envName("VEQ_DRAWER", "DRAWER");
  s.defFo = envName("VEQ_FOLDER", "FOLDER");
  s.cb->mode = 0600;
  d.db = "DOCBASE";
  d.ca = d.dr = d.fo = "_D";
  if (!exists(path(4)))
    for (int level = 1; level <= 4; ++level) ensure(path(level));
  d.ca = s.defCa;
  d.dr = s.defDr;
  d.fo = s.defFo;
  if (!exists(path(4)))
    for (int level = 2; level <= 4; ++level) ensure(path(level));
  s.cb->mode = d.mo;
  return 0;
}

int dfl_open(void) {
  DFL_STATE &s = st();
  if (s.d.sf) return 99;
  if (!exists(s.base + "\\DOCBASE")) return 95;
  s.d.db = "DOCBASE";
  s.d.ca = s.defCa;
  s.d.dr = s.defDr;
  s.d.fo = s.defFo;
  return 0;
}

int dfl_kill(void) { return 0; }
int dfl_close(void) { return 0; }
int dfl_ddescr(void) { return 99; }

int dfl_cont(void) {
  const DFL_D &d = rec();
  if (d.ca.empty() || d.dr.empty() || d.fo.empty() || d.doc.empty()) return 95;
  if (d.sf & DFL_RUNIT) return 99;
  const std::string dir = path(5), file = dir + "\\rus";
  switch (d.sf & 0x0F) {
    case DFL_STORE:
      if (exists(dir)) return 1;
      if (fc(cfh_mkdir, dir) != 0) {
        const int32_t e = st().cb->err;
        fc(cfh_rmdir, dir);
        st().cb->err = e;
        return -1;
      }
      break;
    case DFL_REPL:
      if (access(dir, CFH_ACC_WRITE) != 0) return -1;
      break;
    case DFL_RETR:
      if (access(file, CFH_ACC_READ) != 0) return -1;
      break;
    case DFL_REM:
      return fc(cfh_rmdir, dir) != 0 ? -1 : 0;
    case DFL_FORCE:
      if (!exists(dir)) {
        for (int level = 2; level <= 5; ++level) ensure(path(level));
      }
      break;
    default: return 99;
  }
  reply("dp", file);
  return 0;
}

int dfl_query(void) {
  const DFL_D &d = rec();
  const uint16_t what = d.sf & (DFL_EXISTS | DFL_ACCWR | DFL_ACCRD | DFL_EXPAND);
  int level = 0;
  if (d.sf & DFL_DBASE) level = 1;
  else if (d.sf & DFL_CABINET) level = 2;
  else if (d.sf & DFL_DRAWER) level = 3;
  else if (d.sf & DFL_FOLDER) level = 4;
  else if ((d.sf & DFL_DOC) && what) level = 5;
  if (!level) return 99;
  const std::string p = path(level);
  if (what == DFL_EXISTS) return exists(p) ? 0 : 2;
  if (what == DFL_ACCWR || what == DFL_ACCRD) return access(p, what == DFL_ACCWR ? CFH_ACC_WRITE : CFH_ACC_READ) ? -1 : 0;
  if (what == DFL_EXPAND && level != 4) {
    reply("dp", p + "\\rus");
    return 0;
  }
  std::vector<std::string> entries;
  std::string text;
  if (list(p, entries, text) != 0) return -1;
  if (what == DFL_EXPAND) {
    std::string dp;
    for (size_t i = 0; i < entries.size() && i < kMaxListed && dp.size() < kExpandMax; ++i)
      dp += p + "\\" + entries[i] + "\\rus\n";
    reply("dp", dp);
    return 0;
  }
  std::string listed;
  for (size_t i = 0; i < entries.size() && i < kMaxListed; ++i) listed += "<li>" + entries[i];
  reply("KOZ_B06", text);
  reply("LIST", listed);
  return 0;
}

int dfl_fmaint(void) {
  const DFL_D &d = rec();
  if (d.sf & DFL_COPY) return 99;
  int level = 0;
  if (d.sf & DFL_FOLDER) level = 4;
  else if (d.sf & DFL_DRAWER) level = 3;
  else if (d.sf & DFL_CABINET) level = 2;
  else if (d.sf & DFL_DBASE) level = 1;
  if (!level) return 99;
  const std::string p = path(level);
  switch (d.sf & 0x07) {
    case DFL_CREATE: return fc(cfh_mkdir, p) != 0 ? -1 : 0;
    case DFL_DELETE:
      if (level == 1 && d.db == "DOCBASE") return 90;
      return fc(cfh_rmdir, p) != 0 ? -1 : 0;
    default: return 99;
  }
}

int dfl_modown(void) {
  DFL_STATE &s = st();
  const DFL_D &d = s.d;
  int level = 0;
  if (d.sf & DFL_CABINET) level = 2;
  else if (d.sf & DFL_DRAWER) level = 3;
  else if (d.sf & DFL_FOLDER) level = 4;
  else if (d.sf & DFL_DOC) level = 5;
  if (!level) return 99;
  const std::string p = path(level), second = level == 5 ? p + "\\rus" : "";
  struct stat info;
  if (osd_file_stat(p.c_str(), &info) != 0) return 2;
  char buf[32];
  if (d.sf & DFL_GET) {
    std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(info.st_mode));
    reply("mode", buf);
    reply("uid", std::to_string(info.st_uid));
    reply("gid", std::to_string(info.st_gid));
    return 0;
  }
  if (!(d.sf & DFL_SET)) return 90;
  if (d.ui != 0 && d.ui != static_cast<uint16_t>(info.st_uid)) {
    s.cb->err = 1;
    return -1;
  }
  char *v = nullptr;
  if (veq_unpack(8, s.req, &v, "mode") == 0 && v) {
    s.cb->mode = static_cast<uint16_t>(std::strtoul(v, nullptr, 8));
    // A directory keeps its owner's search permission along with read, or
    // it could no longer be entered.
    auto change = [&](const std::string &target) {
      struct stat t;
      if (osd_file_stat(target.c_str(), &t) == 0 && S_ISDIR(t.st_mode)) {
        const int mode = (s.cb->mode & 0600) | ((s.cb->mode & 0400) ? 0100 : 0);
        if (osd_file_chmod(target.c_str(), mode) == 0) return 0;
        s.cb->err = errno;
        return -1;
      }
      return fc(cfh_chmod, target);
    };
    if (change(p) != 0) return -1;
    if (!second.empty() && change(second) != 0) return -1;
  }
  char *uid = nullptr, *gid = nullptr;
  if (veq_unpack(8, s.req, &uid, "uid") == 0 && veq_unpack(8, s.req, &gid, "gid") == 0) {
    if (fc(cfh_chown, p) != 0) return -1;
    if (!second.empty() && fc(cfh_chown, second) != 0) return -1;
  }
  return 0;
}

}  // extern "C"
