// The search of the work-file handler (wfhffile) and the file work it does
// on what it finds: read, replace, append, delete, access tests, directory
// paths and listings.
//
// Along a ';'-separated list, entry i gives the candidate directory
// entry\dir (a relative dir) or dir itself (an absolute one), folded
// ("\.\", "\x\..\"); candidates that do not exist as directories are
// skipped. Object files are candidate\name.TT (TT the two-letter type).
// Reads expand a versioned entry component "name.<n>--<m>" into name.<n>
// down to name.<m> (m absent: 1). A listing gives each directory's names
// sorted, the directories in list order, joined by '\n'.
//
// Object lengths written come from the object itself, all big-endian:
//   "DS" data section     u16 length at offset 6
//   "DX" packet           byte 3 = L: L <= 252 the length; 253, 254, 255:
//                         the length in the 2, 3 or 4 bytes from offset 4
//   any other type        TLV item: u16 length at offset 2 (header counted)
// A length beyond the buffer or shorter than its own header is refused.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "veq/osd.h"
#include "wfh_int.h"

namespace {

constexpr size_t kMaxCandidate = 128;  // a relative candidate directory
constexpr uint32_t kMaxFileBuf = 65535;

bool isPathSep(char c) { return c == '\\' || c == '/'; }

bool isAbs(const std::string &p) {
  if (!p.empty() && isPathSep(p[0])) return true;
  return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
         isPathSep(p[2]);
}

// Folds a path into the system's form: '\' separators, no empty or "."
// components, "x\.." removed.
std::string clean(const std::string &in) {
  std::string prefix;
  size_t i = 0;
  if (in.size() >= 2 && std::isalpha(static_cast<unsigned char>(in[0])) && in[1] == ':') {
    prefix = in.substr(0, 2);
    i = 2;
  }
  if (i < in.size() && isPathSep(in[i])) {
    prefix += '\\';
    ++i;
  }
  bool absolute = !prefix.empty() && prefix.back() == '\\';
  std::vector<std::string> parts;
  while (i <= in.size()) {
    size_t end = i;
    while (end < in.size() && !isPathSep(in[end])) ++end;
    std::string c = in.substr(i, end - i);
    i = end + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    parts.push_back(c);
  }
  std::string out = prefix;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  return out.empty() ? std::string(".") : out;
}

bool exists(const std::string &p) {
  struct stat st;
  return osd_file_stat(p.c_str(), &st) == 0;
}

bool isDir(const std::string &p) {
  struct stat st;
  return osd_file_stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Digits only, 'lo' to 'hi' of them.
bool digits(const std::string &s, size_t lo, size_t hi) {
  if (s.size() < lo || s.size() > hi) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The entries a read tries for one list entry: the entry itself, or, when
// a component (the last one that qualifies) reads name.<n>--<m>, the entry
// with that component as name.<n>, name.<n-1>, ... name.<m>.
std::vector<std::string> versions(const std::string &entry) {
  size_t end = entry.size();
  while (end > 0) {
    size_t start = end;
    while (start > 0 && !isPathSep(entry[start - 1])) --start;
    std::string comp = entry.substr(start, end - start);
    size_t dash = comp.rfind("--");
    size_t dot = dash == std::string::npos ? dash : comp.rfind('.', dash);
    if (dot != std::string::npos && dot > 0) {
      std::string n = comp.substr(dot + 1, dash - dot - 1);
      std::string m = comp.substr(dash + 2);
      if (digits(n, 1, 3) && digits(m, 0, 3)) {
        int hi = std::stoi(n);
        int lo = m.empty() ? 1 : std::stoi(m);
        std::vector<std::string> out;
        for (int k = hi; k >= lo; --k)
          out.push_back(entry.substr(0, start) + comp.substr(0, dot + 1) + std::to_string(k) +
                        entry.substr(end));
        return out;
      }
    }
    if (start == 0) break;
    end = start - 1;
  }
  return {entry};
}

// The stored length of the object in buf (cap bytes), 0 when it is not
// plausible.
uint32_t objectLength(const WFH_REQ *req, const uint8_t *buf, uint32_t cap, bool sectionRule) {
  if (!buf || cap < 4) return 0;
  uint32_t len, header = 4;
  if (sectionRule && std::strcmp(req->type, "DS") == 0) {
    if (cap < 8) return 0;
    len = static_cast<uint32_t>(buf[6]) << 8 | buf[7];
    header = 8;
  } else if (std::strcmp(req->type, "DX") == 0) {
    uint8_t l = buf[3];
    if (l <= 252) {
      len = l;
    } else {
      uint32_t n = l - 251u;  // 2, 3 or 4 length bytes
      if (cap < 4 + n) return 0;
      len = 0;
      for (uint32_t k = 0; k < n; ++k) len = len << 8 | buf[4 + k];
      header = 4 + n;
    }
  } else {
    len = static_cast<uint32_t>(buf[2]) << 8 | buf[3];
  }
  return len >= header && len <= cap ? len : 0;
}

// Reads the whole file into the block's buffer (grown as needed, up to
// what a request can count). The byte count, or 0 with the error code set.
int32_t readFile(CFH_CB *fcb, const std::string &path) {
  fcb->path = const_cast<char *>(path.c_str());
  fcb->fmode = CFH_ACC_READ;
  if (cfh_access(fcb) != 0) return 0;
  if (fcb->fsize > static_cast<int32_t>(kMaxFileBuf)) {
    fcb->err = EFBIG;
    return 0;
  }
  return cfh_read(fcb);
}

// Writes or appends len bytes of the buffer; the block's size is the
// request's again afterwards. 0 or -1.
int putFoundFile(CFH_CB *fcb, const std::string &path, uint32_t len, bool append) {
  int32_t size = fcb->size;
  fcb->path = const_cast<char *>(path.c_str());
  fcb->size = static_cast<int32_t>(len);
  int rc = append ? cfh_append(fcb) : cfh_write(fcb);
  fcb->size = size;
  return rc;
}

// The names in a directory, sorted; with a type only those ending in "."
// + type (either case), without it. false when it cannot be listed.
bool listDir(CFH_CB *fcb, const std::string &dir, const char *type, std::string &out) {
  fcb->path = const_cast<char *>(dir.c_str());
  if (cfh_lsdir(fcb) != 0) return false;
  std::vector<std::string> names;
  size_t tl = type ? std::strlen(type) : 0;
  for (const char *p = fcb->data; *p;) {
    const char *nl = std::strchr(p, '\n');
    std::string n(p, nl ? static_cast<size_t>(nl - p) : std::strlen(p));
    p = nl ? nl + 1 : p + n.size();
    if (type) {
      if (n.size() < tl + 2 || n[n.size() - tl - 1] != '.' ||
          strcasecmp(n.c_str() + n.size() - tl, type) != 0)
        continue;
      n.resize(n.size() - tl - 1);
    }
    names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) {
    if (!out.empty()) out += '\n';
    out += n;
  }
  return true;
}

// Copies text with its NUL into the block's buffer.
int putText(CFH_CB *fcb, const std::string &text) {
  if (!wfhGrow(fcb, static_cast<uint32_t>(text.size() + 1))) {
    fcb->err = CFH_E_NOTDIR;
    return 51;
  }
  std::memcpy(fcb->data, text.c_str(), text.size() + 1);
  return 0;
}

// The work on an object file that exists (or is about to be created).
int objectWork(CFH_CB *fcb, WFH_REQ *req, const std::string &file) {
  const auto *buf = reinterpret_cast<const uint8_t *>(fcb->data);
  const auto cap = static_cast<uint32_t>(fcb->size);
  if (req->op == WFH_OP_OBJECT) {
    if (req->action & WFH_A_WRITE) {
      uint32_t len = objectLength(req, buf, cap, true);
      if (len == 0) {
        fcb->err = EINVAL;
        return 47;
      }
      return putFoundFile(fcb, file, len, false) == 0 ? 0 : 47;
    }
    if (req->action & WFH_A_READ) return readFile(fcb, file) > 0 ? 0 : 47;
    if (req->action & WFH_A_DELETE) {
      fcb->path = const_cast<char *>(file.c_str());
      return cfh_unlink(fcb);
    }
    if (req->action & WFH_A_APPEND) {
      uint32_t len = objectLength(req, buf, cap, false);
      if (len == 0) {
        fcb->err = EINVAL;
        return 47;
      }
      return putFoundFile(fcb, file, len, true) == 0 ? 0 : 47;
    }
    return 99;
  }
  // Operation 5 on an object file: access and existence tests.
  if ((req->path & WFH_P_OBJTEST) && (req->action == 0x11 || req->action == 0x12)) {
    int want = req->action == 0x11 ? CFH_ACC_WRITE : CFH_ACC_READ;
    if (osd_file_access(file.c_str(), want) == 0) return 0;
    fcb->err = errno == EACCES || errno == EPERM || errno == EROFS ? CFH_E_ACCESS : errno;
    return -1;
  }
  if ((req->path & WFH_P_OBJTEST) || (req->action & WFH_A_TEST)) return 0;
  return 99;
}

}  // namespace

bool wfhGrow(CFH_CB *fcb, uint32_t need) {
  if (fcb->data && need <= static_cast<uint32_t>(fcb->size)) return true;
  return need <= kMaxFileBuf && cfh_remem(fcb, static_cast<int32_t>(need)) == 0 && fcb->data;
}

extern "C" {

int wfhffile(COM_DLL *ctx, const char *list, int npriv, void *fcbv, WFH_REQ *req) {
  WFH_STATE *st = wfhState(ctx);
  auto *fcb = static_cast<CFH_CB *>(fcbv ? fcbv : st ? st->fcb : nullptr);
  if (!fcb || !req || !list) return 99;
  if (!req->dir[0]) return 95;
  const std::string dir = req->dir;
  const bool absolute = isAbs(dir);
  const bool withFile = !(req->path & WFH_P_DIRLEVEL) && !(req->action & WFH_A_DIRPATH);
  const bool reading = req->op == WFH_OP_OBJECT && (req->action & WFH_A_READ);
  const bool writing = req->op == WFH_OP_OBJECT && (req->action & WFH_A_WRITE);
  if (withFile && (!req->name[0] || !req->type[0])) return 95;
  if (!withFile && req->op != WFH_OP_DIR) return 99;

  std::string listing;
  bool listed = false;
  int i = 0;
  for (const char *p = list;; ++i) {
    const char *semi = std::strchr(p, ';');
    std::string entry(p, semi ? static_cast<size_t>(semi - p) : std::strlen(p));
    std::vector<std::string> tries = reading && !absolute ? versions(entry) : std::vector{entry};
    for (const std::string &e : tries) {
      std::string cand;
      if (absolute) {
        cand = dir;
      } else {
        if (e.empty()) continue;
        std::string base = e;
        while (!base.empty() && isPathSep(base.back())) base.pop_back();
        cand = base + '\\' + dir;
        if (cand.size() > kMaxCandidate) return 95;
      }
      cand = clean(cand);
      if (!isAbs(cand) || !isDir(cand)) continue;
      if (!withFile) {
        if (req->action & WFH_A_DIRPATH) return putText(fcb, cand);
        if ((req->path & WFH_P_OBJTEST) || (req->action & WFH_A_TEST)) return 0;
        if (!(req->path & WFH_P_DIRLEVEL)) return 99;
        std::string part;
        if (!listDir(fcb, cand, (req->path & WFH_P_TYPE) ? req->type : nullptr, part)) continue;
        listed = true;
        if (!part.empty()) listing += (listing.empty() ? "" : "\n") + part;
        continue;
      }
      std::string file = cand + (isPathSep(cand.back()) ? "" : "\\") + req->name + '.' + req->type;
      if (!exists(file)) {
        if (writing) {
          if (!absolute && i < npriv) continue;
        } else {
          if (absolute) return 95;
          continue;
        }
      }
      return objectWork(fcb, req, file);
    }
    if (!semi || absolute) break;
    p = semi + 1;
  }
  if (listed) {
    return putText(fcb, listing);
  }
  return 95;
}

}  // extern "C"
