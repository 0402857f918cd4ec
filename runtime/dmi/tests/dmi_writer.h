// A writer of dialogue-model objects (type letter 'I') as the creators
// store them: the object 0xB45E holding the header 0xD4FF ("fr", "vn"),
// model heads 0xDC00 (Nid 0, pattern "d" with the model kind as Nid) and
// steps named by their step id with the depth as Nid, each with "c", the
// pattern "d" (Nid = step type) with its attributes, and the code items
// "g", "p", "q", "s" compiled from VEQ-Basic routines and kept in the stored
// byte order. Used by the tests, the benchmark and the fuzz seeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "veq/bpa.h"
#include "veq/pcconv.h"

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
  std::string s;  // pre-section code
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
  for (const auto &[name, src] :
       {std::pair{"g", &s.g}, std::pair{"p", &s.p}, std::pair{"q", &s.q}, std::pair{"s", &s.s}}) {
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
