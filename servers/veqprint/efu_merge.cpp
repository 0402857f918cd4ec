// The merge of an electronic form around its core (efu_exec.cpp): the pool
// of customizing objects, symbol sets, reading the form and writing the
// merged stream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "efu.h"
#include "tdp_int.h"
#include "veq/bind.h"
#include "veq/bind_cfh.h"
#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/env.h"
#include "veq/osd.h"
#include "veq/tlv_levl.h"

namespace veq::tdp {
namespace {

constexpr std::size_t kPiece = 32768;  // files are read and written in pieces of this size
constexpr int kPathRoom = 1024;

// Splits "directory.object" at the first '.'; false when a part is empty.
bool splitName(const std::string &name, std::string &dir, std::string &obj) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
  dir = name.substr(0, dot);
  obj = name.substr(dot + 1);
  return true;
}

// The value of request item `name`, resolved through data references.
std::optional<std::string> requestItem(const EfuData &request, const EfuData &data, const char *name) {
  std::optional<EfuItem> item = request.find(name);
  if (!item) return std::nullopt;
  return efu_gdat(item->value, data);
}

// A path of the system as a path of this machine.
std::string machinePath(const char *path) {
  char mapped[kPathRoom];
  return osd_path_map(path, mapped, sizeof mapped) ? std::string(mapped) : std::string();
}

// Reads the file whole into image, reserving extra bytes behind it; 0, 40
// or 51.
int efu_read(const std::string &path, std::string &image, std::size_t extra) {
  struct stat st {};
  const std::string local = machinePath(path.c_str());
  // Only a regular file is read, and a FIFO is not waited on.
  const int fd = local.empty() ? -1 : osd_file_openNoWait(local.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return 40;
  std::unique_ptr<FILE, int (*)(FILE *)> f(fdopen(fd, "rb"), std::fclose);
  if (!f) {
    ::close(fd);
    return 40;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 40;
  const auto size = static_cast<std::size_t>(st.st_size);
  try {
    image.clear();
    image.reserve(size + extra);
    image.resize(size);
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  } catch (const std::length_error &) {
    return kNoMemory;
  }
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = std::min(kPiece, size - at);
    if (std::fread(image.data() + at, 1, n, f.get()) != n) return 40;
    at += n;
  }
  return 0;
}

// Writes image to the file at path (a path of the system); 0 or 40.
int efu_writ(const std::string &path, const std::string &image) {
  const std::string local = machinePath(path.c_str());
  if (local.empty()) return 40;
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(local.c_str(), "wb"), std::fclose);
  if (!f) return 40;
  for (std::size_t at = 0; at < image.size();) {
    const std::size_t n = std::min(kPiece, image.size() - at);
    if (std::fwrite(image.data() + at, 1, n, f.get()) != n) return 40;
    at += n;
  }
  return std::fclose(f.release()) == 0 ? 0 : 40;
}

// Where the form file lies: along "sp", then VEQ_EXTPATH, then VEQ_PATH.
std::optional<std::string> findForm(const std::string &name, const std::optional<std::string> &sp) {
  char found[kPathRoom];
  if (sp && !sp->empty())
    if (const char *p = cfh_ffile(sp->c_str(), nullptr, name.c_str(), 0, found, sizeof found)) return std::string(p);
  for (const char *var : {"VEQ_EXTPATH", "VEQ_PATH"})
    if (const char *p = cfh_ffile(nullptr, var, name.c_str(), 0, found, sizeof found)) return std::string(p);
  return std::nullopt;
}

}  // namespace

int efu_rdfd(EfuPb &pb, const std::string &name, uint8_t *&buf) {
  buf = nullptr;
  if (!splitName(name, pb.dir, pb.name)) return kEfuBadName;
  if (!pb.pool) return kNoMemory;
  pb.pool->dir = pb.dir.data();
  pb.pool->name = pb.name.data();
  const int rc = com_pool(2, pb.pool);  // get without a reference
  if (rc == 0) buf = pb.pool->buf;
  return rc;
}

int efu_poul(EfuPb &pb, const std::string &name) {
  if (!splitName(name, pb.dir, pb.name)) return kEfuBadName;
  if (!pb.pool) return 0;
  pb.pool->dir = pb.dir.data();
  pb.pool->name = pb.name.data();
  com_pool(6, pb.pool);  // a release of an unreferenced object changes nothing
  com_pool(4, pb.pool);  // -1 when it was never read: nothing to remove
  return 0;
}

int efu_itab(EfuPb &pb, const std::string &name) {
  if (!pb.symbolSet.empty()) efu_poul(pb, pb.symbolSet);
  for (std::string &s : pb.symbols) s.clear();
  pb.symbolSet = name;
  uint8_t *buf = nullptr;
  const int rc = efu_rdfd(pb, name, buf);
  if (rc == kEfuBadName || rc == kNoMemory) return rc;
  std::vector<std::string> items;
  if (rc != 0 || !tdp_items(reinterpret_cast<const char *>(buf), items)) return 0;  // codes stay unreplaced
  for (const std::string &item : items) {
    // "ch" followed by the decimal code; a number of 0 (or none) is no entry.
    const std::size_t eq = item.find('=');
    if (eq < 3 || item.compare(0, 2, "ch") != 0) continue;
    const long code = std::strtol(item.c_str() + 2, nullptr, 10);
    if (code < 1 || code > 255) continue;
    pb.symbols[static_cast<std::size_t>(code)] = efu_symtext(std::string_view(item).substr(eq + 1));
  }
  return 0;
}

int efu_init(EfuPb &pb) {
  pb = EfuPb{};
  if (com_pool(11, &pb.pool) != 0 || !pb.pool) return pb.memError = kNoMemory;
  pb.pool->kind = kEfuPoolKind;
  pb.pool->max = kEfuPoolMax;
  pb.pool->bufsize = kEfuPoolBuf;
  if (com_pool(0, pb.pool) != 0) return pb.memError = kNoMemory;
  const char *dir = com_genv("VEQ_DIR");
  const char *obj = com_genv("VEQ_KOZ_CUSTOM");
  const std::string custom = std::string(dir && *dir ? dir : "veq") + "." + (obj && *obj ? obj : "KOZCUS");
  uint8_t *buf = nullptr;
  if (efu_rdfd(pb, custom, buf) == 0) {
    pb.customizingName = custom;
    if (tdp_sound(reinterpret_cast<const char *>(buf)))
      pb.customizing = tlviopen(comGetDllHandle(), nullptr, buf, nullptr, 0, nullptr);
  }
  const int rc = efu_itab(pb, kEfuDefaultSet);
  return rc == kNoMemory ? pb.memError = rc : 0;
}

int efu_close(EfuPb &pb) {
  if (pb.customizing) tlv_close(pb.customizing);
  pb.customizing = nullptr;
  if (pb.pool) {
    if (!pb.customizingName.empty()) efu_poul(pb, pb.customizingName);
    if (pb.pool->pool) com_pool(1, pb.pool);
    com_pool(12, pb.pool);
  }
  pb.pool = nullptr;
  for (std::string &s : pb.symbols) s.clear();
  pb.symbolSet.clear();
  std::string().swap(pb.image);
  return 0;
}

int efu_open(EfuPb &pb, const EfuData &request, const EfuData &data) {
  if (std::optional<std::string> sy = requestItem(request, data, "sy"); sy && !sy->empty() && *sy != pb.symbolSet)
    if (const int rc = efu_itab(pb, *sy)) return rc;
  const std::optional<std::string> sf = requestItem(request, data, "sf");
  if (!sf || sf->empty()) return kEfuNoForm;
  const std::optional<std::string> path = findForm(*sf, requestItem(request, data, "sp"));
  if (!path) return kBadArg;
  return efu_read(*path, pb.image, data.usedSize());
}

int efu_exit(EfuPb &pb, const EfuData &request, const EfuData &data) {
  const std::optional<std::string> df = requestItem(request, data, "df");
  if (!df || df->empty()) return kEfuNoDest;
  std::string path = *df;
  com_clpath(path.data());
  path.resize(std::strlen(path.c_str()));
  const int rc = efu_writ(path, pb.image);
  std::string().swap(pb.image);
  return rc;
}

int efu_efrm(EfuPb &pb, const EfuData &request, const EfuData &data) {
  if (pb.memError) return pb.memError;
  int rc = efu_open(pb, request, data);
  if (rc) return rc;
  EfuMergeSpec spec;
  if (std::optional<std::string> st = requestItem(request, data, "st")) spec.startTag = *st;
  if (std::optional<std::string> et = requestItem(request, data, "et")) spec.endTag = *et;
  if (std::optional<std::string> rl = requestItem(request, data, "rl")) {
    const long n = std::strtol(rl->c_str(), nullptr, 10);
    spec.maxText = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  spec.symbols = &pb.symbols;
  spec.customizing = pb.customizing;
  std::string merged;
  try {
    rc = efu_exec(pb.image, data, spec, merged);
  } catch (const std::bad_alloc &) {
    return pb.memError = kNoMemory;
  } catch (const std::length_error &) {
    return pb.memError = kNoMemory;
  }
  if (rc) return rc;
  pb.image.swap(merged);
  return efu_exit(pb, request, data);
}

int efu_func(EfuPb &pb, const std::string &name, const EfuData &request, const EfuData &data) {
  if (name != "merge") return kNotBuilt;
  const int rc = efu_efrm(pb, request, data);
  if (rc == kNoMemory) pb.memError = rc;
  return rc;
}

int EfuMerge(const char *printBuf, const char *dataBuf) {
  int32_t *status = nullptr;
  const bool opened = fih_Open(&status) == 0;
  EfuPb pb;
  int rc = efu_init(pb);
  if (rc == 0) {
    EfuData request(printBuf);
    if (!request.ok()) {
      rc = kBadArg;
    } else {
      EfuData data(dataBuf);
      rc = efu_func(pb, "merge", request, data.ok() && dataBuf ? data : request);
    }
  }
  efu_close(pb);
  if (opened) fih_Close();
  return rc;
}

}  // namespace veq::tdp
