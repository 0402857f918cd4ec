// A runtime started through hoi_func on the headless window manager (the
// section manager's fixture) with an object base of its own, and a writer of
// dialogue-model objects (type letter 'I') as the creators store them: the
// object 0xB45E holding the header 0xD4FF ("fr", "vn"), model heads 0xDC00
// (Nid 0, pattern "d" with the model kind as Nid) and steps named by their
// step id with the depth as Nid, each with "c", the pattern "d" (Nid = step
// type) with its attributes, and the code items "g", "p", "q" compiled from
// VEQ-Basic routines and kept in the stored byte order.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../ssm/tests/ssm_fixture.h"
#include "veq/bind_fih.h"
#include "veq/bpa.h"
#include "veq/dmi.h"
#include "veq/dmi_run.h"
#include "veq/pcconv.h"
#include "veq/stk_veq.h"

namespace dmitest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Attrs = std::vector<std::pair<std::string, std::string>>;

// One TLV item in stored form: header, name (a constructor's padded to an
// even length), value, and a pad byte behind an odd length.
inline Bytes tlvItem(uint16_t type, const std::string &name, const Bytes &value) {
  Bytes b{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 0};
  if ((type & 0x0800) != 0) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    if ((type & 0x1000) != 0 && name.size() % 2 == 0) b.push_back(0);
  }
  b.insert(b.end(), value.begin(), value.end());
  b[2] = static_cast<uint8_t>(b.size() >> 8);
  b[3] = static_cast<uint8_t>(b.size());
  if (b.size() % 2 != 0) b.push_back(0);
  return b;
}
inline Bytes textValue(const std::string &t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}
inline Bytes textItem(const std::string &name, const std::string &value) {
  return tlvItem(0xCF00, name, textValue(value));
}

// A VEQ-Basic routine compiled and turned into the stored byte order; empty
// when it does not compile.
inline Bytes compiled(const std::string &source) {
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1);
  Bytes out(8192);
  uint16_t size = static_cast<uint16_t>(out.size());
  const uint16_t rc = ctx != nullptr ? bpa_routine(source.c_str(), out.data(), &size, ctx) : 51;
  if (ctx != nullptr) bpa_close(ctx);
  out.resize(rc == 0 ? size : 0);
  if (!out.empty()) com_pcbas(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

// A step; depth 0 makes a model head whose pattern Nid is `type` (the model
// kind).
struct Step {
  Step(std::string i, int d = 1, int t = 5, Attrs a = {}, std::string c = "", std::string gs = "",
       std::string ps = "", std::string qs = "")
      : id(std::move(i)), depth(d), type(t), attrs(std::move(a)), comment(std::move(c)), g(std::move(gs)),
        p(std::move(ps)), q(std::move(qs)) {}
  std::string id;
  int depth = 1;
  int type = 5;
  Attrs attrs;
  std::string comment;
  std::string g, p, q;
  bool pattern = true;
};

struct Model {
  Model(std::vector<Step> s) : steps(std::move(s)) {}  // NOLINT: written as a list of steps
  std::vector<Step> steps;
  std::string fr = "7", vn = "3";
  bool header = true;
};

inline Bytes stepItem(const Step &s) {
  Bytes inner;
  if (!s.comment.empty()) {
    Bytes c = textItem("c", s.comment);
    inner.insert(inner.end(), c.begin(), c.end());
  }
  if (s.pattern) {
    Bytes attrs;
    for (const auto &[n, v] : s.attrs) {
      Bytes a = textItem(n, v);
      attrs.insert(attrs.end(), a.begin(), a.end());
    }
    Bytes d = tlvItem(static_cast<uint16_t>(0xDC00 | (s.type & 0xFF)), "d", attrs);
    inner.insert(inner.end(), d.begin(), d.end());
  }
  for (const auto &[name, src] : {std::pair{"g", &s.g}, std::pair{"p", &s.p}, std::pair{"q", &s.q}}) {
    if (src->empty()) continue;
    Bytes code = tlvItem(0xCC00, name, compiled(*src));
    inner.insert(inner.end(), code.begin(), code.end());
  }
  return tlvItem(static_cast<uint16_t>(0xDC00 | (s.depth & 0xFF)), s.id, inner);
}

inline Bytes modelObject(const Model &m) {
  Bytes inner;
  if (m.header) {
    Bytes h;
    if (!m.fr.empty()) {
      Bytes fr = textItem("fr", m.fr);
      h.insert(h.end(), fr.begin(), fr.end());
    }
    if (!m.vn.empty()) {
      Bytes vn = textItem("vn", m.vn);
      h.insert(h.end(), vn.begin(), vn.end());
    }
    inner = tlvItem(0xD4FF, "", h);
  }
  for (const Step &s : m.steps) {
    Bytes b = stepItem(s);
    inner.insert(inner.end(), b.begin(), b.end());
  }
  return tlvItem(0xB45E, "", inner);
}

}  // namespace dmitest

// The runtime with the interpreter reached as the host reaches it, and the
// object directory "models" under the test's own object base.
class DmiTest : public SsmTest {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    base_ = dmitest::fs::path(run != nullptr ? run : "/tmp") / ("dmibase-" + std::to_string(getpid()));
    dmitest::fs::create_directories(base_ / "models");
    setenv("VEQ_PATH", base_.c_str(), 1);
    setenv("VEQ_SYSPATH", sysPath_.empty() ? base_.c_str() : sysPath_.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_PMSK");
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    dial_ = tlv_openUsr("dial", 0, 2048);
    ASSERT_NE(dial_, nullptr);
    hoi_cddr()->dial = dial_;
  }
  void TearDown() override {
    call(1, 0);  // the interpreter's kill closes its buffers while the context lives
    hoi_cddr()->dial = nullptr;
    tlv_close(dial_);
    fih_Close();
    SsmTest::TearDown();
    std::error_code ec;
    dmitest::fs::remove_all(base_, ec);
  }

  // Writes a model object as models/<name>.DM.
  void write(const std::string &name, const dmitest::Bytes &obj, const char *dir = "models") {
    dmitest::fs::create_directories(base_ / dir);
    std::ofstream out(base_ / dir / (name + ".DM"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(obj.data()), static_cast<std::streamsize>(obj.size()));
  }
  void write(const std::string &name, const dmitest::Model &m) { write(name, dmitest::modelObject(m)); }

  // Opens a dialogue driven by a model.
  void openModelDialogue() {
    ASSERT_EQ(call(2, 0x80), 0);
    dd()->mode = HOI_DD_MODEL;
    ASSERT_NE(state(), nullptr);
  }
  // Attaches a model (0x4007 with sub_fun 0x4000, the directory as item
  // 0xC704); the result.
  int attachModel(const char *object, const char *dir = "models") {
    std::memset(main_->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(main_->bytes + HOI_SEC, object, std::min<size_t>(std::strlen(object), 33));
    TLV_ADM *level = hoi_fpbd(main_)->level;
    tlv_dall(level);
    if (dir != nullptr) tlv_wnid(level, 0xC704, static_cast<int32_t>(std::strlen(dir) + 1), dir);
    return call(0x4007, 0x4000);
  }
  // Runs the model through the section manager's forwarder (main_fun
  // 0x400A), as the host's operation 10 does: the interpreter's result.
  int run(uint32_t sub = 0) {
    hoi_pbput16(main_, HOI_MAIN_FUN, 0x400A);
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    return ssm_dmi(dd());
  }

  DMI_STATE *state() { return dmi::state(dd()); }
  std::string curr(const char *name) { return text(curr_, name); }
  std::string dialItem(const char *name) { return text(dial_, name); }
  static std::string text(TLV_ADM *h, const char *name) {
    const char *t = dmi::text(h, name);
    return t != nullptr ? t : "(none)";
  }
  uint32_t extRc() { return hoi_pbu32(main_, HOI_EXT_RC); }

  dmitest::fs::path base_;
  std::string sysPath_;  // the system object path; the test's own base when empty
  TLV_ADM *dial_ = nullptr;
};
