// Helpers of the printout tests: output into memory, object directories
// under /tmp with objects written by hand, TLV items and packets built
// byte by byte, and the reference printouts of the sample objects.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../common/tests/tlv_bytes.h"
#include "../prt_int.h"
#include "veq/bind.h"
#include "veq/prt.h"

namespace prttest {

namespace fs = std::filesystem;
using tlvbytes::Bytes;
using tlvbytes::cat;
using tlvbytes::item;
using tlvbytes::text;

// Everything printed while it lives goes into memory.
class Capture {
 public:
  Capture() {
    f_ = open_memstream(&buf_, &len_);
    prt_setout(f_, 0);
  }
  ~Capture() {
    prt_setout(nullptr, 0);
    if (f_) std::fclose(f_);
    std::free(buf_);
  }
  std::string text() {
    std::fflush(f_);
    return std::string(buf_, len_);
  }

 private:
  FILE *f_ = nullptr;
  char *buf_ = nullptr;
  size_t len_ = 0;
};

// A fresh object directory under /tmp (object paths must stay short).
class ObjDir {
 public:
  ObjDir() {
    std::string t = "/tmp/prtXXXXXX";
    if (mkdtemp(t.data())) dir = t;
  }
  ~ObjDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void put(const std::string &leaf, const Bytes &b) const {
    std::ofstream(dir + "/" + leaf, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
  }
  std::string dir;
};

// A printing run into memory: its code and text.
struct Printed {
  int rc;
  std::string out;
};
inline Printed print(const std::string &dir, const std::string &name, const char *option = "full") {
  Capture c;
  const int rc = prt_tsrn(dir.c_str(), name.c_str(), option);
  return Printed{rc, c.text()};
}

// Packet items by hand: a leaf of type 7 (text) or 2 (bytes), and a
// constructor, each with the one-byte length form where it fits.
inline Bytes pkHead(int constr, int expand, int cls, int type, int nid, size_t total) {
  Bytes b = {uint8_t((constr ? 0x80 : 0) | (expand ? 0x40 : 0) | cls << 4 | type), uint8_t(nid >> 8), uint8_t(nid)};
  if (total + 0 <= 252) {
    b.push_back(uint8_t(total));
  } else {
    b.push_back(255);
    b.push_back(uint8_t(total >> 24));
    b.push_back(uint8_t(total >> 16));
    b.push_back(uint8_t(total >> 8));
    b.push_back(uint8_t(total));
  }
  return b;
}
inline Bytes pkLeaf(int nid, const std::string &value, int type = 7) {
  Bytes data(value.begin(), value.end());
  if (type == 7) data.push_back(0);
  size_t total = 4 + data.size();
  if (total > 252) total += 4;
  Bytes b = pkHead(0, 1, 2, type, nid, total);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
inline Bytes pkNode(int nid, const Bytes &children, int cls = 2) {
  size_t total = 4 + children.size();
  if (total > 252) total += 4;
  Bytes b = pkHead(1, 1, cls, 4, nid, total);
  b.insert(b.end(), children.begin(), children.end());
  return b;
}
// A graph program's root: Nid 1024 with the four-byte length form.
inline Bytes pkRoot(const Bytes &children) {
  const size_t total = 8 + children.size();
  Bytes b = {0xD4, 0x04, 0x00, 0xFF, uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total)};
  b.insert(b.end(), children.begin(), children.end());
  return b;
}

inline std::string readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the occurrences of what in s.
inline int count(const std::string &s, const std::string &what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The staged sample objects.
inline const fs::path kSamples = fs::path(VEQ_STAGE_DIR) / "objects" / "prtsamples";

class PrtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    ASSERT_EQ(prt_fihopen(), 0);
    prt_setpc(0);
  }
  ObjDir objs;
};

}  // namespace prttest
