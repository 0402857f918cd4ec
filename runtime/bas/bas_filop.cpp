// file_op (veq/bas_data.h): files and directories of the workstation.
// Paths are used whole (never cut) and reach the disk through the
// operating-system layer and the file commands; outcomes go to "!basrc".
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bas_files.h"
#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"
#include "veq/bind_cfh.h"
#include "veq/bind_tbid.h"
#include "veq/cfh.h"
#include "veq/env.h"
#include "veq/osd.h"

namespace {

using basst::cleanPath;
using basst::Operands;
using basst::publish;
using basst::storeText;
using basst::Value;

constexpr size_t kSegment = 32768;   // chunk of file copies
constexpr int64_t kReadMax = 65472;  // largest file read into a variable

bool endsWithSep(const std::string &p) { return !p.empty() && p.back() == '\\'; }

bool statOf(const std::string &path, struct stat *st) { return osd_file_stat(path.c_str(), st) == 0; }
bool isDirOnDisk(const std::string &path) {
  struct stat st {};
  return statOf(path, &st) && S_ISDIR(st.st_mode);
}
bool exists(const std::string &path) {
  struct stat st {};
  return statOf(path, &st);
}

// A control block of the file commands on a path.
struct Cb {
  CFH_CB *cb = nullptr;
  std::string path;
  explicit Cb(const std::string &p) : path(p) {
    if (cfh_cbinit(&cb) != 0) cb = nullptr;
    if (cb != nullptr) {
      cb->path = path.data();
      cb->owns = 1;
      cb->mode = 0600;
    }
  }
  ~Cb() {
    if (cb != nullptr) cfh_cbfree(cb);
  }
  Cb(const Cb &) = delete;
  Cb &operator=(const Cb &) = delete;
};

std::string baseName(const std::string &path) {
  const size_t sep = path.find_last_of("\\:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// ---------------------------------------------------------------------------
// status

int status(BAS_STATE *state, const std::string &rawPath, const std::string &buffer) {
  if (buffer.empty() || com_gbid(buffer.c_str(), 0, nullptr) == nullptr) return publish(3);
  const std::string path = cleanPath(rawPath);
  bool dir = (!path.empty() && path[0] == '.') || endsWithSep(path);
  uint64_t size = 0;
  unsigned mode = 0;
  if (!dir) {
    struct stat st {};
    if (!statOf(path, &st)) return publish(1);
    size = static_cast<uint64_t>(st.st_size);
    mode = st.st_mode;
  }
  const basx::Buffers b = basx::buffers(state);
  auto put = [&](const char *item, const std::string &value, bool number) {
    const std::string ref = buffer + "." + item;
    if (number)
      bassputNumeric(ref.c_str(), b.local, b.deflt, b.dial, value.c_str());
    else
      bassputText(ref.c_str(), b.local, b.deflt, b.dial, value.c_str());
  };
  const unsigned type = mode & 0xF000;
  const char *typeText = "?";
  if (dir || type == 0x4000) {
    dir = true;
    typeText = "directory";
  } else if (type == 0x2000) {
    typeText = "character special";
  } else if (type == 0x8000 || type == 0) {
    typeText = "regular";
  }
  put("uname", "", false);
  put("gname", "", false);
  put("size", "+" + std::to_string(size), true);
  put("type", typeText, false);
  put("raccess", dir || (mode & 0400) != 0 ? "+1" : "+0", true);
  put("waccess", dir || (mode & 0200) != 0 ? "+1" : "+0", true);
  return publish(0);
}

// ---------------------------------------------------------------------------
// copy

// Copies one file in chunks: 0, or 2.
// Copies the bytes of one open file into another in chunks: 0, or 2.
int copyBytes(int in, int out) {
  // One chunk buffer per thread serves every file of a tree.
  thread_local std::vector<char> chunk(kSegment);
  int rc = 0;
  for (;;) {
    const int n = osd_file_read(in, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) rc = 2;
    if (n <= 0) break;
    if (osd_file_write(out, chunk.data(), static_cast<unsigned>(n)) != n) {
      rc = 2;
      break;
    }
  }
  osd_file_close(in);
  if (osd_file_close(out) != 0) rc = 2;
  return rc;
}

// Copies one file named by system paths: 0, or 2.
int copyFile(const std::string &from, const std::string &to) {
  const int in = osd_file_open(from.c_str(), 4);
  if (in < 0) return 2;
  const int out = basst::openWrite(to, false);
  if (out < 0) {
    osd_file_close(in);
    return 2;
  }
  return copyBytes(in, out);
}

// The same for paths of this machine, as a tree copy makes them from the
// names it lists (no lookup of a name that is not there yet).
int copyLocalFile(const std::string &from, const std::string &to) {
  const int in = osd_file_openNoWait(from.c_str(), O_RDONLY, 0);
  if (in < 0) return 2;
  const int out = osd_file_openNoWait(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) {
    osd_file_close(in);
    return 2;
  }
  return copyBytes(in, out);
}

int copyFileInto(const std::string &src, const std::string &dest, bool destDir) {
  struct stat st {};
  if (!statOf(src, &st)) return 2;
  std::string target = dest;
  if (destDir || isDirOnDisk(dest)) {
    const std::string base = baseName(src);
    target = dest + "\\" + base;
    if (target == src) return 0;
    while (isDirOnDisk(target)) target += "\\" + base;
  }
  if (target == src) return 0;
  return copyFile(src, target);
}

// The canonical form of a path on this machine, for comparing trees.
std::filesystem::path canonical(const std::string &path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(basst::localPath(path), ec);
  return ec ? std::filesystem::path(basst::localPath(path)) : p;
}

bool inside(const std::filesystem::path &inner, const std::filesystem::path &outer) {
  auto i = inner.begin(), o = outer.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Copies every entry of the folder src into the folder dest (paths of
// this machine): folders made when missing (a file in the way is removed),
// regular files copied. The first failure ends it with its code.
int copyTree(const std::string &src, const std::string &dest) {
  // Every name, "_D" too (the file commands' listing leaves that one out).
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return 2;
  for (const std::string &name : names) {
    const std::string from = src + "/" + name, to = dest + "/" + name;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return 2;
    if (S_ISDIR(st.st_mode)) {
      struct stat dst {};
      const bool there = ::lstat(to.c_str(), &dst) == 0;
      if (there && !S_ISDIR(dst.st_mode) && osd_file_remove(to.c_str()) != 0) return 2;
      if ((!there || !S_ISDIR(dst.st_mode)) && osd_file_mkdir(to.c_str()) != 0) return 2;
      if (const int rc = copyTree(from, to)) return rc;
    } else if (S_ISREG(st.st_mode)) {
      if (const int rc = copyLocalFile(from, to)) return rc;
    }
  }
  return 0;
}

int copy(const std::string &rawSrc, const std::string &rawDest) {
  std::string src = cleanPath(rawSrc), dest = cleanPath(rawDest);
  bool destDir = false;
  if (dest.size() >= 2 && dest.compare(dest.size() - 2, 2, "\\.") == 0) {
    dest.resize(dest.size() - 2);
    destDir = true;
  } else if (endsWithSep(dest)) {
    dest.pop_back();
    destDir = true;
  }
  bool srcDir = false;
  if (endsWithSep(src)) {
    src.pop_back();
    srcDir = true;
  }
  // A path starting with '.' is a directory unless the disk holds a file
  // of that name.
  struct stat st {};
  const bool srcThere = statOf(src, &st);
  if (srcThere && S_ISDIR(st.st_mode)) srcDir = true;
  if (!srcThere && !src.empty() && src[0] == '.') srcDir = true;
  if (!srcDir) return publish(copyFileInto(src, dest, destDir));
  if (!destDir && !isDirOnDisk(dest)) return publish(4);
  if (src == dest) return publish(0);
  const auto from = canonical(src), to = canonical(dest);
  if (from == to) return publish(0);
  if (inside(to, from)) return publish(4);  // the copy would copy itself without end
  if (!isDirOnDisk(dest) && osd_file_mkdir(dest.c_str()) != 0) return publish(2);
  const std::string localSrc = basst::localPath(src), localDest = basst::localPath(dest);
  if (localSrc.empty() || localDest.empty()) return publish(2);
  return publish(copyTree(localSrc, localDest));
}

// ---------------------------------------------------------------------------

bool badLast(const std::string &path) {
  return path.empty() || static_cast<unsigned char>(path.back()) < 32 || path.back() == 127;
}

int readInto(BAS_STATE *state, const std::string &path, const std::string &var) {
  struct stat st {};
  if (!statOf(path, &st)) return publish(1);
  if (st.st_size > kReadMax) return publish(5);
  const int fd = osd_file_open(path.c_str(), 4);
  if (fd < 0) return publish(2);
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  int rc = 0;
  while (got < text.size()) {
    const int n = osd_file_read(fd, text.data() + got, static_cast<unsigned>(text.size() - got));
    if (n < 0) rc = 2;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  osd_file_close(fd);
  if (rc != 0) return publish(rc);
  text.resize(got);
  storeText(state, var, text.c_str());
  return publish(0);
}

int writeText(const std::string &text, const std::string &path, bool append) {
  const int fd = basst::openWrite(cleanPath(path), append);
  if (fd < 0) return publish(2);
  const int n = text.empty() ? 0 : osd_file_write(fd, text.data(), static_cast<unsigned>(text.size()));
  const int closed = osd_file_close(fd);
  return publish(n == static_cast<int>(text.size()) && closed == 0 ? 0 : 2);
}

int dir(BAS_STATE *state, const std::string &rawPath, const Value &pattern, const Value &var, const Value &options) {
  const std::string path = cleanPath(rawPath);
  struct stat st {};
  if (!(!path.empty() && (path[0] == '.' || endsWithSep(path))) && !statOf(path, &st)) return publish(1);
  Cb c(path);
  if (c.cb == nullptr) return publish(-4);
  if (cfh_lsdir(c.cb) != 0) return publish(1);
  const std::string pat = pattern.text.substr(0, 28);
  if (com_build_list(c.cb, options.present && !options.text.empty() ? options.c_str() : nullptr,
                     pat.empty() ? "*" : pat.c_str()) != 0)
    return publish(2);
  const std::string list = c.cb->data != nullptr ? c.cb->data : "";
  storeText(state, var.text, list);
  return publish(list.empty() ? 1 : 0);
}

int drives(BAS_STATE *state, const std::string &var) {
  std::string list;
  for (int d = 1; d <= 26; ++d) {
    if (osd_disk_getCurrent(d) != 0) continue;
    list += "<li>";
    list += static_cast<char>('a' + d - 1);
    list += ":\n";
  }
  storeText(state, var, list);
  return publish(0);
}

int rename(const std::string &from, const std::string &to) {
  const std::string a = cleanPath(from), b = cleanPath(to);
  if (!exists(a) || exists(b)) return publish(2);
  const std::string la = basst::localPath(a), lb = basst::localPath(b);
  if (la.empty() || lb.empty()) return publish(2);
  return publish(std::rename(la.c_str(), lb.c_str()) == 0 ? 0 : 2);
}

int chmod(const std::string &rawPath, const std::string &text) {
  const std::string path = cleanPath(rawPath);
  if (badLast(path)) return publish(4);
  struct stat st {};
  if (!statOf(path, &st)) return publish(2);
  uint16_t mode = static_cast<uint16_t>(st.st_mode & 07777);
  if (bas_chmod(text.c_str(), &mode) == 0) return publish(4);
  return publish(osd_file_chmod(path.c_str(), mode) == 0 ? 0 : 2);
}

}  // namespace

extern "C" {

int bas_filop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  Operands ops(state);
  Value a, b, c, d;
  if (!ops.next(a) || !ops.next(b) || !ops.next(c) || !ops.next(d)) return ops.err();
  state->kind = BAS_KIND_EVAL;
  switch (code) {
    case 0: return status(state, a.text, b.text);
    case 1: return dir(state, a.text, b, c, d);
    case 2: return readInto(state, a.text, b.text);
    case 3: return writeText(a.text, b.text, false);
    case 4: return writeText(a.text, b.text, true);
    case 5: return copy(a.text, b.text);
    case 6: {
      const std::string path = cleanPath(a.text);
      if (!exists(path)) return publish(1);
      Cb cb(path);
      return publish(cb.cb != nullptr && cfh_rmdir(cb.cb) == 0 ? 0 : 2);
    }
    case 7: {
      const std::string path = cleanPath(a.text);
      if (badLast(path)) return publish(4);
      Cb cb(path);
      return publish(cb.cb != nullptr && cfh_mkdir(cb.cb) == 0 ? 0 : 2);
    }
    case 8: {
      char cwd[512];
      if (osd_file_getcwd(cwd, sizeof cwd) == nullptr) return publish(2);
      storeText(state, a.text, cwd);
      return publish(0);
    }
    case 9: return publish(com_chdir(a.c_str()) == 0 ? 0 : 2);
    case 10: return drives(state, a.text);
    case 11: return rename(a.text, b.text);
    case 12: return chmod(a.text, b.text);
    default: return publish(99);
  }
}

}  // extern "C"
