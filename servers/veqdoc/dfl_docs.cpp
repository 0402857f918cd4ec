// veqdoc's functions on docbases, cabinets, drawers, folders and documents.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/com_below.h"
#include "veq/dfl.h"

namespace {

constexpr int kMaxListed = 198;
constexpr size_t kExpandMax = 50000;

DFL_STATE &st() { return dfl_state(); }
DFL_D &rec() { return dfl_state().d; }

void docsReply(const char *name, const std::string &value) {
  veq_pack(0x201, UPS_T_TEXT, value.c_str(), name, "veqdoc");
}

// Paths of the levels as the replies name them: 1 docbase, 2 cabinet, 3
// drawer, 4 folder, 5 document.
std::string path(int level) {
  const DFL_D &d = rec();
  const std::string *names[] = {&d.db, &d.ca, &d.dr, &d.fo, &d.doc};
  std::string p = st().base;
  for (int i = 0; i < level; ++i) p += "\\" + *names[i];
  return p;
}

// Every directory and file is reached from the server's own base through
// the names below it, one directory at a time and never through a link: a
// client may plant links in the folders it fills, and a path through one
// is not found. Names of the levels below the server's base: the request's
// base, then 1 docbase, 2 cabinet, 3 drawer, 4 folder, 5 document, 6 the
// document's file.
using Names = std::vector<std::string>;

Names at(int level) {
  const DFL_D &d = rec();
  const std::string rus = "rus";
  const std::string *names[] = {&d.db, &d.ca, &d.dr, &d.fo, &d.doc, &rus};
  Names n = st().below;
  for (int i = 0; i < level; ++i) n.push_back(*names[i]);
  return n;
}

// -1 with the error in the block; a link met is not found.
int failed(int e) {
  st().cb->err = e == ELOOP ? ENOENT : e;
  return -1;
}

// The directory named by all of n (count: its first count names).
ComBelowFd dirAt(const Names &n, size_t count) {
  ComBelowFd dir = com_below_dir(st().root.c_str(), n, count);
  if (!dir) failed(errno);
  return dir;
}

// The status of the last of n, which must not be a link: 0, or -1.
int statAt(const Names &n, struct stat &info) {
  if (n.empty()) return failed(EINVAL);
  const ComBelowFd dir = dirAt(n, n.size() - 1);
  if (!dir) return -1;
  if (int e = com_below_stat(dir.get(), n.back().c_str(), info)) return failed(e);
  return S_ISLNK(info.st_mode) ? failed(ELOOP) : 0;
}

bool exists(const Names &n) {
  struct stat info;
  return statAt(n, info) == 0;
}

// The last of n must exist and, when the block's user id is set, grant
// its owner the access (CFH_ACC_READ or CFH_ACC_WRITE).
int access(const Names &n, uint16_t what) {
  struct stat info;
  if (statAt(n, info) != 0) return -1;
  const unsigned need = static_cast<unsigned>(what & 6) << 6;
  if (st().cb->acheck && (info.st_mode & need) != need) return failed(CFH_E_ACCESS);
  return 0;
}

// Creates the directory of the last of n: CFH_E_EXISTS when there is
// anything of that name, a link included; the parent must grant writing.
int makeDir(const Names &n) {
  if (n.empty()) return failed(EINVAL);
  const ComBelowFd parent = dirAt(n, n.size() - 1);
  if (!parent) return -1;
  struct stat info;
  if (com_below_stat(parent.get(), n.back().c_str(), info) == 0) return failed(CFH_E_EXISTS);
  if (fstat(parent.get(), &info) != 0) return failed(errno);
  if (st().cb->acheck && !(info.st_mode & S_IWUSR)) return failed(CFH_E_ACCESS);
  return mkdirat(parent.get(), n.back().c_str(), 0777) == 0 ? 0 : failed(CFH_E_CREATE);
}

// Removes the last of n with everything below it; links inside are
// removed, never followed.
int removeTree(const Names &n) {
  if (access(n, CFH_ACC_WRITE) != 0) return -1;
  const ComBelowFd parent = dirAt(n, n.size() - 1);
  if (!parent) return -1;
  return com_below_remove(parent.get(), n.back().c_str()) == 0 ? 0 : failed(CFH_E_CREATE);
}

// Changes the mode of the last of n.
int changeMode(const Names &n, mode_t mode) {
  const ComBelowFd parent = dirAt(n, n.size() - 1);
  if (!parent) return -1;
  if (int e = com_below_chmod(parent.get(), n.back().c_str(), mode)) return failed(e);
  return 0;
}

// True when the document file of the document directory n may be handed
// out: no link on the way to it, nor the file itself (the parts that exist
// are looked at; a missing part is no link).
bool handOut(const Names &n) {
  const ComBelowFd dir = com_below_dir(st().root.c_str(), n, n.size());
  if (!dir) return errno == ENOENT;
  struct stat info;
  return com_below_stat(dir.get(), "rus", info) != 0 || !S_ISLNK(info.st_mode);
}

// The entries of a directory but "_D": 0, or -1 with the block's err.
int list(const Names &n, std::vector<std::string> &entries, std::string &text) {
  const ComBelowFd dir = dirAt(n, n.size());
  if (!dir) return -1;
  std::vector<std::string> all;
  if (int e = com_below_list(dir.get(), all)) return failed(e);
  for (const std::string &name : all) {
    if (name == "_D") continue;
    if (!text.empty()) text += '\n';
    text += name;
    entries.push_back(name);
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
void ensure(const Names &n) {
  if (!exists(n)) makeDir(n);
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
  if (!exists(at(4)))
    for (int level = 1; level <= 4; ++level) ensure(at(level));
  d.ca = s.defCa;
  d.dr = s.defDr;
  d.fo = s.defFo;
  if (!exists(at(4)))
    for (int level = 2; level <= 4; ++level) ensure(at(level));
  s.cb->mode = d.mo;
  return 0;
}

int dfl_open(void) {
  DFL_STATE &s = st();
  if (s.d.sf) return 99;
  Names docbase = s.below;
  docbase.push_back("DOCBASE");
  if (!exists(docbase)) return 95;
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
  const Names dir = at(5), file = at(6);
  switch (d.sf & 0x0F) {
    case DFL_STORE:
      if (exists(dir)) return 1;
      if (makeDir(dir) != 0) {
        const int32_t e = st().cb->err;
        removeTree(dir);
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
      return removeTree(dir);
    case DFL_FORCE:
      if (!exists(dir)) {
        for (int level = 2; level <= 5; ++level) ensure(at(level));
      }
      // Creation failures are not reported (a path through a link is not
      // handed out, below).
      break;
    default: return 99;
  }
  if (!handOut(dir)) return failed(ELOOP);
  docsReply("dp", path(5) + "\\rus");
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
  const Names n = at(level);
  if (what == DFL_EXISTS) return exists(n) ? 0 : 2;
  if (what == DFL_ACCWR || what == DFL_ACCRD) return access(n, what == DFL_ACCWR ? CFH_ACC_WRITE : CFH_ACC_READ) ? -1 : 0;
  if (what == DFL_EXPAND && level != 4) {
    if (!handOut(n)) return failed(ELOOP);
    docsReply("dp", p + "\\rus");
    return 0;
  }
  std::vector<std::string> entries;
  std::string text;
  if (list(n, entries, text) != 0) return -1;
  if (what == DFL_EXPAND) {
    std::string dp;
    for (size_t i = 0; i < entries.size() && i < kMaxListed && dp.size() < kExpandMax; ++i) {
      Names doc = n;
      doc.push_back(entries[i]);
      struct stat info;
      // A link among the documents is no document.
      if (statAt(doc, info) != 0 || (S_ISDIR(info.st_mode) && !handOut(doc))) continue;
      dp += p + "\\" + entries[i] + "\\rus\n";
    }
    docsReply("dp", dp);
    return 0;
  }
  std::string listed;
  for (size_t i = 0; i < entries.size() && i < kMaxListed; ++i) listed += "<li>" + entries[i];
  docsReply("KOZ_B06", text);
  docsReply("LIST", listed);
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
  const Names n = at(level);
  switch (d.sf & 0x07) {
    case DFL_CREATE: return makeDir(n);
    case DFL_DELETE:
      if (level == 1 && d.db == "DOCBASE") return 90;
      return removeTree(n);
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
  const Names p = at(level), second = level == 5 ? at(6) : Names();
  struct stat info;
  if (statAt(p, info) != 0) return 2;
  char buf[32];
  if (d.sf & DFL_GET) {
    std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(info.st_mode));
    docsReply("mode", buf);
    docsReply("uid", std::to_string(info.st_uid));
    docsReply("gid", std::to_string(info.st_gid));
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
    // Only the owner's read and write bits are set; a directory keeps its
    // owner's search permission along with read, or it could no longer be
    // entered.
    auto change = [&](const Names &target) {
      struct stat t;
      if (statAt(target, t) != 0) return -1;
      const mode_t mode = S_ISDIR(t.st_mode) ? (s.cb->mode & 0600) | ((s.cb->mode & 0400) ? 0100 : 0) : s.cb->mode & 0600;
      return changeMode(target, mode);
    };
    if (change(p) != 0) return -1;
    if (!second.empty() && change(second) != 0) return -1;
  }
  // Ownership is not kept: a change of owner succeeds without effect.
  return 0;
}

}  // extern "C"
