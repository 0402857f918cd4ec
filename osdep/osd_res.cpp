// Resources of libraries: bitmaps, pointers, string and name tables of a
// library come from a data file beside it, never from running its code.
//
// The resource file of /dir/libname.so is /dir/libname.res. Layout, all
// integers little-endian:
//   offset 0   4 bytes  "VRES"
//   offset 4   u16      version, 1
//   offset 6   u16      number of resources n
//   offset 8   n entries one after another, each:
//                u16 type (osd_res.h), u16 id, u32 size, then size bytes
// The file ends right after the last entry. A type and id pair appears at
// most once. Anything else (short file, entry running past the end, bytes
// after the last entry, a repeated pair, another version) makes the whole
// file unreadable: no resource of it is used.
//
// A library named by outside data is never loaded for its resources: its
// file is looked for by name (osd_res_open) and read as data.
#include "osd_res.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>

#include "osd_int.h"
#include "veq/cfh.h"
#include "veq/kernel/module.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kEntryHeaderSize = 8;
constexpr uint16_t kVersion = 1;

uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The file the dynamic loader took for the module (its full path), else the
// path the module was loaded by.
std::string moduleFile(OSD_HMODULE mod) {
  auto *m = static_cast<veq::kernel::module *>(mod);
  if (!m->loaded()) return {};
  link_map *lm = nullptr;
  if (dlinfo(m->native_handle(), RTLD_DI_LINKMAP, &lm) == 0 && lm && lm->l_name && *lm->l_name)
    return lm->l_name;
  return m->path();
}

// A library file name with ".res" in place of its extension, which starts
// at the first '.' of the file name after its first character, so
// "libx.so.1" becomes "libx.res" too.
std::string withResExtension(std::string file) {
  size_t slash = file.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = file.find('.', base + 1);
  if (dot != std::string::npos) file.erase(dot);
  return file + ".res";
}

// A library name that could reach outside the search directories.
bool refusedName(std::string_view n) {
  return n.empty() || n.find_first_of("/\\:") != std::string_view::npos ||
         n.find("..") != std::string_view::npos;
}

bool isFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The resource file of a library name along VEQ_EXTPATH, then the loader's
// directories; empty when there is none.
std::string findResourceFile(COM_DLL *ctx, const std::string &file) {
  if (!ctx) ctx = osdi::defaultCtx();
  if (ctx) {
    std::string found(PATH_MAX, '\0');
    if (cfhffile(ctx, nullptr, "VEQ_EXTPATH", file.c_str(), 0, found.data(),
                 static_cast<int>(found.size()))) {
      std::string mapped = osdi::mapPath(found.c_str());
      if (isFile(mapped)) return mapped;
    }
  }
  for (const std::string &dir : veq::kernel::module_search_dirs()) {
    std::string cand = dir + "/" + file;
    if (isFile(cand)) return cand;
  }
  return {};
}

}  // namespace

namespace osdi {

bool parseResources(const uint8_t *b, size_t len, Resources &out) {
  out.clear();
  if (!b || len < kHeaderSize || std::string_view(reinterpret_cast<const char *>(b), 4) != "VRES" ||
      get16(b + 4) != kVersion)
    return false;
  size_t count = get16(b + 6), pos = kHeaderSize;
  Resources res;
  res.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (len - pos < kEntryHeaderSize) return false;
    Resource r;
    r.type = get16(b + pos);
    r.id = get16(b + pos + 2);
    size_t size = get32(b + pos + 4);
    pos += kEntryHeaderSize;
    if (len - pos < size) return false;
    if (findResource(res, r.type, r.id)) return false;
    r.data.assign(b + pos, b + pos + size);
    pos += size;
    res.push_back(std::move(r));
  }
  if (pos != len) return false;
  out = std::move(res);
  return true;
}

bool readResources(const std::string &path, Resources &out) {
  out.clear();
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return parseResources(bytes.data(), bytes.size(), out);
}

const Resource *findResource(const Resources &res, uint16_t type, uint16_t id) {
  auto it = std::find_if(res.begin(), res.end(),
                         [&](const Resource &r) { return r.type == type && r.id == id; });
  return it == res.end() ? nullptr : &*it;
}

std::string resourceFile(OSD_HMODULE mod) {
  if (!mod) return {};
  std::string file = moduleFile(mod);
  return file.empty() ? file : withResExtension(std::move(file));
}

}  // namespace osdi

extern "C" {

char *osd_res_find(COM_DLL *ctx, const char *library, char *buf, int size) {
  if (!library || refusedName(library) || !buf || size <= 0) return nullptr;
  std::string path = findResourceFile(ctx, withResExtension(veq::kernel::module_file_name(library)));
  if (path.empty() || path.size() >= static_cast<size_t>(size)) return nullptr;
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return buf;
}

OSD_RESFILE *osd_res_open(COM_DLL *ctx, const char *library) {
  std::string path(PATH_MAX, '\0');
  if (!osd_res_find(ctx, library, path.data(), static_cast<int>(path.size()))) return nullptr;
  path.resize(std::strlen(path.c_str()));
  auto *f = new (std::nothrow) OSD_RESFILE;
  if (!f) return nullptr;
  if (!osdi::readResources(path, f->res)) {
    delete f;
    return nullptr;
  }
  f->path = std::move(path);
  return f;
}

void osd_res_close(OSD_RESFILE *res) { delete res; }

const char *osd_res_path(const OSD_RESFILE *res) { return res ? res->path.c_str() : nullptr; }

const void *osd_res_data(const OSD_RESFILE *res, uint16_t type, uint16_t id, uint32_t *length) {
  const osdi::Resource *r = res ? osdi::findResource(res->res, type, id) : nullptr;
  if (length) *length = r ? static_cast<uint32_t>(r->data.size()) : 0;
  if (!r) return nullptr;
  return r->data.empty() ? static_cast<const void *>("") : r->data.data();
}

}  // extern "C"
