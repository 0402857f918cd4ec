// Internals of veqosdp2: the resources of a library (bitmaps, pointers,
// string and name tables), read from the library's resource file. The file
// layout is in osd_res.cpp. Not installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/osd.h"
#include "veq/pm_types.h"

namespace osdi {

// Resource types.
enum : uint16_t {
  RES_POINTER = 1,  // an icon file (".ico" bytes)
  RES_BITMAP = 2,   // a bitmap file ("BM" or "BA" bytes)
  RES_STRING = 5,   // a string table
  RES_RAWDATA = 9,  // raw data, such as the bitmap name table
};

struct Resource {
  uint16_t type = 0, id = 0;
  std::vector<uint8_t> data;
};
using Resources = std::vector<Resource>;

// Parses the bytes of a resource file; false for anything malformed (and
// then `out` is empty).
bool parseResources(const uint8_t *bytes, size_t len, Resources &out);
// Reads and parses the resource file at `path` (a path of this machine);
// false when it cannot be read or is malformed.
bool readResources(const std::string &path, Resources &out);
// Resource (type, id) of the set, null when absent.
const Resource *findResource(const Resources &res, uint16_t type, uint16_t id);
// The resource file of a loaded library: the library's file with ".res"
// in place of its extension; empty when the module is not known.
std::string resourceFile(OSD_HMODULE mod);
// Bitmap `name` of the set (the name table first, then the number; see
// osd_bmp.cpp); 0 when there is none.
PM_HBM bitmapByName(const Resources &res, const char *name);

}  // namespace osdi

// A resource file read as data (osd_res_open).
struct OSD_RESFILE {
  std::string path;
  osdi::Resources res;
};
