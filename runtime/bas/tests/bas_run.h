// A runtime set up for the interpreter's tests (BasEnv) with an object base
// of its own: programs are compiled from source (numbered lines, routines
// in label form, Basic objects written as the creators write them) or
// written as bytes, and run through the entry points.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_cobj.h"
#include "bas_env.h"
#include "veq/bas_ip.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"

namespace bastest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A statement: opcode, length, operands.
inline Bytes stmt(uint8_t op, const Bytes &operands = {}) {
  Bytes s{op, static_cast<uint8_t>(operands.size() + 2)};
  s.insert(s.end(), operands.begin(), operands.end());
  return s;
}
// A line of statements with its number, padded to even.
inline Bytes line(uint16_t no, std::initializer_list<Bytes> stmts) {
  Bytes l{4, 0, static_cast<uint8_t>(no & 0xFF), static_cast<uint8_t>(no >> 8)};
  for (const Bytes &s : stmts) l.insert(l.end(), s.begin(), s.end());
  l[0] = static_cast<uint8_t>(l.size());
  if (l.size() % 2 != 0) l.push_back(0);
  return l;
}
inline Bytes text(const char *t) { return Bytes(t, t + std::strlen(t) + 1); }
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Statement 14 runs the block's sect hook: tests use it to act in the
// middle of a program.
inline Bytes hookStmt() { return stmt(14); }

// A procedure as a hook slot's type.
template <typename F>
BAS_HOOK hook(F f) {
  return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(f));
}

// The gosub-lookup hook of the tests: the routines of the running model
// (name, code) and the names it was asked for.
inline std::vector<std::pair<std::string, Bytes>> g_local;
inline std::vector<std::string> g_asked;
inline int lookupLocal(const char *name, const uint8_t **code, int32_t *length) {
  g_asked.push_back(name);
  for (const auto &[n, c] : g_local) {
    if (n == name) {
      *code = c.data();
      *length = static_cast<int32_t>(c.size());
      break;
    }
  }
  return 0;
}

// The text of an item, or "(none)".
inline std::string itemText(TLV_ADM *h, const char *name) {
  TLV_ITEMREF *r = h != nullptr ? tlv_hsitem(h, TLV_BYTES, name, 0) : nullptr;
  return r != nullptr ? std::string(reinterpret_cast<const char *>(r->value)) : "(none)";
}

class Interp : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    base = fs::path(run != nullptr ? run : "/tmp") / ("objbase-" + std::to_string(getpid()));
    fs::create_directories(base);
    setenv("VEQ_PATH", base.c_str(), 1);
    setenv("VEQ_SYSPATH", base.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    ASSERT_TRUE(env.open());
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    resetBlock();
    g_local.clear();
    g_asked.clear();
  }
  void TearDown() override {
    fih_Close();
    env.close();
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // A zeroed block with the environment's buffers and the key places.
  void resetBlock() {
    env.block(pb, &keyType, &keyValue);
  }
  // Runs code as the block's program (the code stays alive in held).
  int run(const Bytes &code) {
    held = code;
    pb.codeStart = held.data();
    pb.codeEnd = held.data() + held.size();
    return bas_ip(&pb);
  }
  // Runs numbered source lines.
  int runLines(const char *source) { return run(lines(source)); }
  static Bytes lines(const char *source) {
    Bytes code;
    int failed = -1;
    EXPECT_EQ(bas_clines(source, code, &failed), 0) << "line " << failed << " of\n" << source;
    return code;
  }
  static Bytes routine(const char *source) {
    Bytes code;
    EXPECT_EQ(bas_croutine(source, code), 0) << source;
    return code;
  }
  // Writes the routines of text ("[name]" lines) as the Basic object name of
  // the object directory dir (without ".koz").
  void object(const char *dir, const char *name, const char *text) {
    std::vector<uint8_t> obj;
    std::string failed;
    ASSERT_EQ(bas_cobj(bas_splitRoutines(text), "test", obj, &failed), 0) << failed;
    writeObject(dir, name, obj);
  }
  void writeObject(const char *dir, const char *name, const std::vector<uint8_t> &obj) {
    fs::create_directories(base / dir);
    ASSERT_EQ(bas_wobj(dir, name, obj), 0) << dir << "." << name;
  }
  // Runs a subroutine as the runtime does: a one-line gosub block.
  int call(const char *ref, const char *progName = nullptr) {
    BasicParamBlock *sub = bas_ip_newSubr(ref);
    EXPECT_NE(sub, nullptr);
    if (sub == nullptr) return -1;
    bas_ip_fillPb(sub, progName, env.dial, env.sect, env.local, &keyType, &keyValue, 0, nullptr);
    const int state = bas_ip(sub);
    pb = *sub;
    held.clear();
    pb.codeStart = pb.codeEnd = nullptr;
    bas_ip_deleteSubr(sub);
    return state;
  }

  static std::string item(TLV_ADM *h, const char *name) { return itemText(h, name); }
  static uint16_t itemType(TLV_ADM *h, const char *name) {
    TLV_ITEMREF *r = h != nullptr ? tlv_hsitem(h, TLV_BYTES, name, 0) : nullptr;
    return r != nullptr ? tlv_typeGet(r->item) : 0;
  }
  // The live items of the default buffer with their types, by name.
  std::string items() {
    std::map<std::string, std::string> all;
    for (TLV_ITEMREF *r = tlv_sstart(env.sect); r != nullptr; r = tlv_snext(env.sect)) {
      const char *name = reinterpret_cast<const char *>(r->item + 4);
      all[name] = std::to_string(tlv_typeGet(r->item)) + ":" + reinterpret_cast<const char *>(r->value);
    }
    std::string out;
    for (const auto &[n, v] : all) out += n + "=" + v + " ";
    return out;
  }
  // How the block's last run ended in state: the error, its line and
  // statement, and the item the default buffer's cursor is on.
  std::string ending(int state) {
    TLV_ITEM *cur = tlv_cur(env.sect);
    const std::string curName = cur != nullptr && (cur[0] & 0x08) != 0 ? reinterpret_cast<const char *>(cur + 4) : "-";
    return "| state " + std::to_string(state) + " err " + std::to_string(pb.basicErr) + " at " +
           std::to_string(pb.errLine) + "/" + std::to_string(pb.errStmt) + " cur " + curName;
  }
  std::string var(const char *name) { return item(env.sect, name); }
  void set(const char *name, const char *value) { tlv_witem(env.sect, TLV_TEXT, name, 0, value); }
  void clear(const char *name) { tlv_ditem(env.sect, TLV_BYTES, name); }

  BasEnv env;
  fs::path base;
  BasicParamBlock pb{};
  uint8_t keyType = 0, keyValue = 0;
  Bytes held;
};

}  // namespace bastest
