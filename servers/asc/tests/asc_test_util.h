// Helpers of the object text tests: TLV item and packet builders, the
// compiler's entry points the tests use (in one place, so that a change of
// the compiler's interface is one edit here), and the conversions as
// functions of strings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../../../common/tests/tlv_bytes.h"
#include "veq/asc_conv.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bpa.h"
#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace asct {

using tlvbytes::Bytes;

inline Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }
using tlvbytes::cat;
using tlvbytes::item;
using tlvbytes::text;

// A packet built with the packet package.
class Packet {
 public:
  Packet() : h_(sdp_open(nullptr, 256)) {}
  ~Packet() { sdp_close(h_); }
  Packet(const Packet &) = delete;
  Packet &operator=(const Packet &) = delete;
  Packet &open(int nid, int cls = 2, int expand = 1) {
    EXPECT_NE(sdp_naplev(h_, expand, cls, 4, nid), nullptr);
    return *this;
  }
  Packet &leaf(int nid, int type, const Bytes &data, int cls = 2, int expand = 1) {
    EXPECT_NE(sdp_append(h_, expand, 0, cls, type, nid, uint32_t(data.size()), data.empty() ? nullptr : data.data()),
              nullptr);
    return *this;
  }
  Packet &close() {
    EXPECT_NE(sdp_eaplev(h_), nullptr);
    return *this;
  }
  Bytes bytes() const { return Bytes(sdp_buffer(h_), sdp_buffer(h_) + sdp_bufused(h_)); }

 private:
  SDP_ADM *h_;
};

// ---------------------------------------------------------------------------
// The compiler, as the tests call it.
namespace cc {

// A routine text in label form to byte code; protect 1 leaves comments out.
inline int routine(const std::string &src, Bytes *code, int kind = BPA_KIND_SUBR, int protect = 0) {
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, kind, &format, nullptr, -1);
  bpa_remrem(protect, ctx);
  std::vector<uint8_t> out(65535);
  uint16_t size = uint16_t(out.size());
  const int rc = bpa_routine(src.c_str(), out.data(), &size, ctx);
  bpa_close(ctx);
  code->assign(out.begin(), out.begin() + (rc <= 3 && rc != 3 ? size : 0));
  return rc;
}

// A condition to expression code.
inline int expression(const std::string &src, Bytes *code) {
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1);
  uint8_t out[255];
  uint16_t len = sizeof out;
  int type = -1;
  const char *cur = src.c_str();
  const int rc = bpa_expr(&cur, cur + src.size(), 2, &type, out, &len, ctx);
  bpa_close(ctx);
  code->assign(out, out + (rc == 0 ? len : 0));
  return rc;
}

// A compile context with hooks, for the tests of hooks.
inline BPA_CTX *open(const BPA_HOOKS *hooks) {
  static uint16_t format = 0;
  return bpa_open(hooks, BPA_KIND_SUBR, &format, nullptr, -1);
}

}  // namespace cc

// Code of the older form wrapped into the newer form (a graph program).
inline Bytes newer(const Bytes &code) {
  SDP_ADM *h = sdp_open(nullptr, 256);
  EXPECT_EQ(com_bconv(code.data(), uint32_t(code.size()), h), 0);
  Bytes b(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  return b;
}

// Code turned between the processor's and the stored byte order.
inline Bytes turned(Bytes code) {
  EXPECT_EQ(com_pcbas(code.data(), uint32_t(code.size())), 0);
  return code;
}

// ---------------------------------------------------------------------------
// Conversions.

struct Result {
  int rc = 0;
  std::string text;  // the text written
  Bytes data;        // the object or packet read
  ASC_ERR err;
};

inline Result t2a(const Bytes &obj, int type = 0, const char *frame = nullptr, const std::string &vcid = "") {
  ASC_CONV cv;
  cv.outVcid = vcid;
  Result r;
  char *out = nullptr;
  uint32_t len = 0;
  r.rc = asc_t2a(obj.data(), uint32_t(obj.size()), frame, type, &out, &len, &cv);
  if (out) r.text.assign(out, len);
  std::free(out);
  r.err = cv.err;
  return r;
}

inline Result a2t(const std::string &txt, int type = 0, int protect = 0, std::string *frame = nullptr,
                  std::string *inVcid = nullptr) {
  ASC_CONV cv;
  Result r;
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  r.rc = asc_a2t(txt.data(), uint32_t(txt.size()), frame, type, protect, &obj, &len, nullptr, &cv);
  if (obj) r.data.assign(obj, obj + len);
  std::free(obj);
  r.err = cv.err;
  if (inVcid) *inVcid = cv.inVcid;
  return r;
}

inline Result s2a(const Bytes &packet, BUN_CTX *unparser = nullptr) {
  ASC_CONV cv;
  Result r;
  char *out = nullptr;
  uint32_t len = 0;
  r.rc = asc_s2a(packet.data(), uint32_t(packet.size()), 'X', unparser, &out, &len, &cv);
  if (out) r.text.assign(out, len);
  std::free(out);
  r.err = cv.err;
  return r;
}

inline Result a2s(const std::string &txt, int protect = 0, BPA_CTX *compiler = nullptr) {
  ASC_CONV cv;
  Result r;
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  r.rc = asc_a2s(txt.data(), uint32_t(txt.size()), 'X', protect, compiler, &obj, &len, &cv);
  if (obj) r.data.assign(obj, obj + len);
  std::free(obj);
  r.err = cv.err;
  return r;
}

// Sets an environment variable for the life of the object.
class Env {
 public:
  Env(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace asct

// ---------------------------------------------------------------------------
// Object directories and files of the object tests.
namespace asct {

namespace fs = std::filesystem;

inline Bytes readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string readText(const fs::path &p) {
  const Bytes b = readFile(p);
  return std::string(b.begin(), b.end());
}
inline void writeFile(const fs::path &p, const std::string &s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}
inline void writeFile(const fs::path &p, const Bytes &b) { writeFile(p, std::string(b.begin(), b.end())); }

// A private object directory (absolute, so no search list is involved) in
// the test's run directory.
class ObjectDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    const char *run = std::getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("asc-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "objs");
    dir = (root / "objs").string();
  }
  void TearDown() override { fs::remove_all(root); }

  // Writes the object bytes as they are through the object-file handler.
  int put(int type, const char *name, const Bytes &obj) {
    int32_t *st = nullptr;
    fih_Open(&st);
    uint8_t *b = nullptr;
    fih_BufAlloc(uint16_t(obj.size()), &b);
    std::copy(obj.begin(), obj.end(), b);
    const int rc = fih_Write(&st, type, name, dir.c_str(), &b);
    fih_BufFree(&b);
    fih_Close();
    return rc;
  }
  // The object as the object-file handler reads it (processor order).
  Bytes get(int type, const char *name) {
    int32_t *st = nullptr;
    fih_Open(&st);
    uint8_t *b = nullptr;
    fih_BufAlloc(256, &b);
    Bytes out;
    if (fih_Read(&st, type, name, dir.c_str(), &b) == 0) {
      const size_t len = type == 'X' ? sdp_length(b) : size_t(b[2] << 8 | b[3]);
      out.assign(b, b + len);
    }
    fih_BufFree(&b);
    fih_Close();
    return out;
  }
  fs::path file(const std::string &leaf) const { return root / "objs" / leaf; }

  fs::path root;
  std::string dir;
};

}  // namespace asct
