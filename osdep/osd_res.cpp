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
#include "osd_res.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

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

}  // namespace

namespace osdi {

bool parseResources(const uint8_t *b, size_t len, std::vector<Resource> &out) {
  out.clear();
  if (!b || len < kHeaderSize || std::string_view(reinterpret_cast<const char *>(b), 4) != "VRES" ||
      get16(b + 4) != kVersion)
    return false;
  size_t count = get16(b + 6), pos = kHeaderSize;
  std::vector<Resource> res;
  res.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (len - pos < kEntryHeaderSize) return false;
    Resource r;
    r.type = get16(b + pos);
    r.id = get16(b + pos + 2);
    size_t size = get32(b + pos + 4);
    pos += kEntryHeaderSize;
    if (len - pos < size) return false;
    for (const Resource &o : res)
      if (o.type == r.type && o.id == r.id) return false;
    r.data.assign(b + pos, b + pos + size);
    pos += size;
    res.push_back(std::move(r));
  }
  if (pos != len) return false;
  out = std::move(res);
  return true;
}

std::string resourceFile(OSD_HMODULE mod) {
  if (!mod) return {};
  std::string file = moduleFile(mod);
  if (file.empty()) return {};
  size_t slash = file.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  // The extension starts at the first '.' of the file name after its first
  // character, so "libx.so.1" becomes "libx.res" too.
  size_t dot = file.find('.', base + 1);
  if (dot != std::string::npos) file.erase(dot);
  return file + ".res";
}

bool loadResource(OSD_HMODULE mod, uint16_t type, uint16_t id, std::vector<uint8_t> &data) {
  std::string path = resourceFile(mod);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::vector<Resource> res;
  if (!parseResources(bytes.data(), bytes.size(), res)) return false;
  auto it = std::find_if(res.begin(), res.end(),
                         [&](const Resource &r) { return r.type == type && r.id == id; });
  if (it == res.end()) return false;
  data = std::move(it->data);
  return true;
}

}  // namespace osdi
