// "protect" (asc_protect_objects): an object, or every object of a
// directory, converted to text and written back protected, through a
// temporary file of the server's private run directory (mkstemp), which is
// removed on every path.
#include <unistd.h>

#include <cstring>
#include <string>

#include "asc_int.h"
#include "asc_srv.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/fih.h"
#include "veq/kernel/base.h"

namespace veq::asc {

namespace {

constexpr size_t kDirMax = 81;
constexpr uint16_t kListSize = 4800;

// The temporary file, removed when it goes.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// The object-file handler and the list buffer of a run.
struct Handler {
  bool open = false;
  uint8_t *list = nullptr;
  ~Handler() {
    if (list) fih_BufFree(&list);
    if (open) fih_Close();
  }
};

// The type letter of a single object: one letter the common library
// knows as it is, or two letters (made upper case) of a file type.
int letterOf(const char *type) {
  const size_t n = std::strlen(type);
  if (n == 1) {
    char ft[3];
    return fih_cwtyp(type[0], ft)[0] ? type[0] : 0;
  }
  if (n != 2) return 0;
  char t[3] = {type[0], type[1], 0};
  for (int i = 0; i < 2; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if ((c >= 'a' && c <= 'z') || c >= 0xE0) t[i] = char(c & ~0x20);
  }
  return fih_cftyp(t);
}

// One object to text and back, protected; the result as "protect" gives it.
int protectOne(int type, const char *name, const char *dir, const std::string &tmp, ASC_CONV *cv) {
  char letter[2] = {char(type), 0};
  int rc = asc_obj2asc(tmp.c_str(), letter, dir, name, cv);
  if (!rc) rc = asc_asc2obj(tmp.c_str(), letter, dir, name, 1, cv);
  switch (rc) {
    case 0: return 0;
    case 90: return 4;
    case 20: return 2;
    default: return 104;
  }
}

}  // namespace

int asc_protect_objects(const char *dirName, const char *name, const char *type, ASC_CONV *cv) {
  const bool single = *name && *type;
  int letter = 0;
  if (single && !(letter = letterOf(type))) return asc_conv_err(cv, 4, "illegal object type");
  std::string dir = dirName;
  if (dir.size() > kDirMax) return asc_conv_err(cv, 4, "directory name too long");
  Handler fh;
  int32_t *st = nullptr;
  if (fih_Open(&st)) return asc_conv_err(cv, 104, "Can't open file");
  fh.open = true;
  if (fih_BufAlloc(kListSize, &fh.list)) return asc_conv_err(cv, 104, "Can't alloc memory");
  if (dir.size() >= 4 && dir.compare(dir.size() - 4, 4, ".koz") == 0) dir.resize(dir.size() - 4);
  if (const int rc = fih_TestDirectory(&st, dir.c_str(), nullptr)) {
    const long detail = st ? st[1] : 0;
    if (rc == 20 && detail == 1) return asc_conv_err(cv, 1, "directory does not exist", nullptr, nullptr, detail);
    return asc_conv_err(cv, 2, "directory error", nullptr, nullptr, detail);
  }
  // Objects protected already are read as their plain form and written
  // back protected; nothing of them leaves the server.
  struct Permission {
    Permission() { fih_sperm(FIH_PERM_HANDLE | FIH_PERM_UNPROTECT); }
    ~Permission() { fih_sperm(0); }
  } permission;
  TempFile tmp;
  {
    veq::kernel::unique_fd fd;
    if (veq::kernel::temp_file("asc_", fd, tmp.path) != veq::kernel::err::ok)
      return asc_conv_err(cv, 104, "destination file open error");
  }
  if (single) return protectOne(letter, name, dir.c_str(), tmp.path, cv);
  if (fih_Query(&st, 0, dir.c_str(), &fh.list, nullptr)) return asc_conv_err(cv, 2, "directory error");
  int16_t size = 0;  // the handler's 16-bit size, up to 65,535
  fih_BufSize(&fh.list, &size);
  const std::string list(reinterpret_cast<const char *>(fh.list),
                         strnlen(reinterpret_cast<const char *>(fh.list), uint16_t(size)));
  for (size_t pos = 0; pos < list.size();) {
    size_t nl = list.find('\n', pos);
    if (nl == std::string::npos) nl = list.size();
    const std::string entry = list.substr(pos, nl - pos);
    pos = nl + 1;
    const size_t dot = entry.rfind('.');
    if (dot == std::string::npos) continue;
    const int l = fih_cftyp(entry.c_str() + dot + 1);
    if (!l) continue;
    const std::string objName = entry.substr(0, dot);
    if (int rc = protectOne(l, objName.c_str(), dir.c_str(), tmp.path, cv)) return rc;
  }
  return 0;
}

}  // namespace veq::asc
