// The packed boxes of the dialog-box test hosts (dbdemo, dbedemo): read
// from a file, or as the object DIR.NAME through the object files.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "veq/bind_fih.h"

namespace {

// The file's bytes; false when it cannot be opened.
bool read_file(const std::string &path, std::vector<uint8_t> &out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// The packed box object DIR.NAME through the object files; false when it
// cannot be read or is empty.
bool load_object(const std::string &object, std::vector<uint8_t> &packed) {
  size_t dot = object.find('.');
  if (dot == std::string::npos) return false;
  std::string dir = object.substr(0, dot), name = object.substr(dot + 1);
  int32_t *st = nullptr;
  uint8_t *buf = nullptr;
  if (fih_Open(&st) || fih_BufAlloc(0, &buf)) return false;
  bool ok = fih_Read(&st, 'X', name.c_str(), dir.c_str(), &buf) == 0;
  int16_t cell = 0;  // the size cell is 16 bits, read as unsigned
  const size_t size = ok && fih_BufSize(&buf, &cell) == 0 ? static_cast<uint16_t>(cell) : 0;
  if (size > 0) packed.assign(buf, buf + size);
  fih_BufFree(&buf);
  return ok && !packed.empty();
}

}  // namespace
