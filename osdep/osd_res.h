// Internals of veqosdp2: the resources of a library (bitmaps, pointers,
// string and name tables), read from the library's resource file. The file
// layout is in osd_res.cpp. Not installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veq/osd.h"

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

// Parses the bytes of a resource file; false for anything malformed (and
// then `out` is empty).
bool parseResources(const uint8_t *bytes, size_t len, std::vector<Resource> &out);
// The resource file of a loaded library: the library's file with ".res"
// in place of its extension; empty when the module is not known.
std::string resourceFile(OSD_HMODULE mod);
// The data of resource (type, id) of the library; false when the library
// has no resource file, the file is malformed or holds no such resource.
bool loadResource(OSD_HMODULE mod, uint16_t type, uint16_t id, std::vector<uint8_t> &data);

}  // namespace osdi
