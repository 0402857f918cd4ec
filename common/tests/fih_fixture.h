// Shared by the object-file tests: a context whose search lists point into a
// private tree of object directories, and builders of sample objects.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../com_pkg.h"
#include "tlv_fixture.h"
#include "veq/fih.h"
#include "veq/sdp.h"

namespace fihtest {

namespace fs = std::filesystem;
using tlvtest::Bytes;

inline Bytes readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path &p, const Bytes &b) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A dialogue model (letter I): constructor 0xB45E holding a title and
// enough filler items to reach about size bytes.
inline Bytes dialogueModel(const std::string &title, size_t size = 0) {
  Bytes inner;
  tlvtest::item(inner, TLV_TEXT, "ti", tlvtest::text(title));
  for (int n = 0; inner.size() + 40 < size; ++n)
    tlvtest::item(inner, TLV_BYTES, "f" + std::to_string(n), Bytes(30, static_cast<uint8_t>(n)));
  Bytes obj;
  tlvtest::item(obj, 0xB45E, "", inner);
  return obj;
}

// A soft-key set (letter K).
inline Bytes softKeys() {
  Bytes inner;
  tlvtest::item(inner, TLV_TEXT, "f1", tlvtest::text("Help"));
  tlvtest::item(inner, TLV_TEXT, "f3", tlvtest::text("Exit"));
  Bytes obj;
  tlvtest::item(obj, 0xB462, "", inner);
  return obj;
}

// A graph-program packet (letter X): root level with one code item.
inline Bytes graphPacket() {
  SDP_ADM *h = sdp_open(nullptr, 64);
  const char code[] = "PRINT 1";
  sdp_naplev(h, 1, 1, 4, 1024);
  sdp_append(h, 1, 0, 2, 2, 100, sizeof code, code);
  sdp_eaplev(h);
  Bytes b(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  return b;
}

// A data section (letter S) in stored order: 42-byte header without field
// entries, object length at 6, the word at 10, and a body behind the header.
// The word's high byte carries the version in its bits 3-7 (17 by default,
// which includes the bit 0x8000 that asks for protection).
inline Bytes dataSection(uint8_t word10High = 17 << 3, size_t body = 22) {
  Bytes b(42 + body, 0);
  b[6] = static_cast<uint8_t>(b.size() >> 8);
  b[7] = static_cast<uint8_t>(b.size());
  b[10] = word10High;
  for (size_t i = 42; i < b.size(); ++i) b[i] = static_cast<uint8_t>('a' + i % 26);
  return b;
}

class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root = fs::path(run ? run : "/tmp") / ("fih-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char *d : {"priv", "app", "sys"}) fs::create_directories(root / d / "objs");
    setLists(true);
  }
  void TearDown() override {
    closeCtx();
    fs::remove_all(root);
  }
  // A fresh context with VEQ_PRIVATE (when withPrivate), VEQ_PATH and
  // VEQ_SYSPATH on priv, app and sys; extra settings come first and win.
  void setLists(bool withPrivate, const std::vector<std::string> &extra = {}) {
    closeCtx();
    env = extra;  // first, so that they win over the defaults below
    env.push_back("VEQ_PATH=" + (root / "app").string());
    env.push_back("VEQ_SYSPATH=" + (root / "sys").string());
    if (withPrivate) env.push_back("VEQ_PRIVATE=" + (root / "priv").string());
    envp.clear();
    for (std::string &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    ctx = comxOpenDll();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(comOpenAll(ctx), nullptr);
    comSetenviron(ctx, envp.data());
    fihsperm(ctx, FIH_PERM_HANDLE | FIH_PERM_UNPROTECT);
    int32_t *st = nullptr;
    ASSERT_EQ(fihOpen(ctx, &st), 0);
  }
  void closeCtx() {
    if (!ctx) return;
    fihClose(ctx);
    comCloseAll(ctx);
    comxCloseDll(ctx);
    ctx = nullptr;
  }
  // A registered buffer holding obj.
  uint8_t *buffer(const Bytes &obj) {
    uint8_t *b = nullptr;
    EXPECT_EQ(fihBufAlloc(ctx, static_cast<uint16_t>(obj.size()), &b), 0);
    std::copy(obj.begin(), obj.end(), b);
    return b;
  }
  // Writes obj through fihWrite (protected first when asked); the result.
  int put(int letter, const char *name, const char *dir, const Bytes &obj, bool protect = false) {
    uint8_t *b = buffer(obj);
    int32_t *st = nullptr;
    int rc = protect ? fihprobj(ctx, letter, &b) : 0;
    if (rc == 0) rc = fihWrite(ctx, &st, letter, name, dir, &b);
    fihBufFree(ctx, &b);
    return rc;
  }
  // Reads an object; the result, status and the object's first n bytes.
  struct Got {
    int rc;
    int32_t status;
    Bytes bytes;
  };
  Got get(int letter, const char *name, const char *dir, size_t n) {
    uint8_t *b = nullptr;
    fihBufAlloc(ctx, 256, &b);
    int32_t *st = nullptr;
    Got g;
    g.rc = fihRead(ctx, &st, letter, name, dir, &b);
    g.status = st ? st[1] : -1;
    int16_t size = 0;
    fihBufSize(ctx, &b, &size);
    g.bytes.assign(b, b + std::min<size_t>(n, static_cast<uint16_t>(size)));
    fihBufFree(ctx, &b);
    return g;
  }
  COM_DLL *ctx = nullptr;
  fs::path root;
  std::vector<std::string> env;
  std::vector<char *> envp;
};

}  // namespace fihtest
