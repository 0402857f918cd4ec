// A recording repository in the test's own process: it stands behind the
// loader's caller (udl_set_caller), answers scripted replies for requests
// whose function (and, when given, first parameter) match, answers every
// other request with 229 for "obje_get" and "browse_begin" (nothing stored)
// and 0 else, and records every request with its function, mode (the
// first plain parameter) and fields. The server's reply items and early
// replies are recorded too.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/udl.h"

namespace utest {

struct Sent {
  std::string function;
  std::vector<std::string> plain;  // p2, p3, ... (texts)
  std::vector<std::pair<std::string, std::string>> fields;
  std::string mode() const { return plain.empty() ? "" : plain[0]; }
  std::string field(const std::string &n) const {
    for (const auto &kv : fields)
      if (kv.first == n) return kv.second;
    return "<none>";
  }
};

struct Scripted {
  std::string function;
  std::string p2;  // empty: any
  std::string name; // obje_name or p4/p3 name; empty: any
  int rc = 0;
  veq::udl::UdlReply reply;
  int times = 1;
};

class Recorder {
 public:
  Recorder() {
    active() = this;
    veq::udl::udl_reset();
    veq::udl::udl_set_caller(&Recorder::call);
    veq::udl::udl_set_sink(&Recorder::sink);
    veq::udl::udl_set_early(&Recorder::early);
  }
  ~Recorder() {
    veq::udl::udl_set_caller(nullptr);
    veq::udl::udl_set_sink(nullptr);
    veq::udl::udl_set_early(nullptr);
    veq::udl::udl_reset();
    active() = nullptr;
  }
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  void script(Scripted s) { script_.push_back(std::move(s)); }
  std::vector<Sent> sent;
  std::vector<std::pair<std::string, std::string>> replied;
  int earlies = 0;
  std::string item(const std::string &n) const {
    std::string v = "<none>";
    for (const auto &kv : replied)
      if (kv.first == n) v = kv.second;
    return v;
  }
  std::vector<std::string> functions() const {
    std::vector<std::string> f;
    for (const auto &s : sent) f.push_back(s.function + (s.function == "obje_put" ? " " + s.mode() : ""));
    return f;
  }
  std::vector<const Sent *> puts() const {
    std::vector<const Sent *> p;
    for (const auto &s : sent)
      if (s.function == "obje_put") p.push_back(&s);
    return p;
  }

 private:
  static Recorder *&active() {
    static Recorder *r = nullptr;
    return r;
  }
  static int call(const std::string &, const std::string &function, const std::vector<veq::udl::UdlParam> &params,
                  veq::udl::UdlReply &reply) {
    Recorder &R = *active();
    Sent s;
    s.function = function;
    for (const auto &p : params)
      if (p.fields) s.fields.insert(s.fields.end(), p.items.begin(), p.items.end());
      else s.plain.push_back(p.text);
    R.sent.push_back(s);
    std::string name = s.field("obje_name");
    if (name == "<none>") name = function == "obje_get" && s.plain.size() > 2 ? s.plain[2]
                               : function == "obje_xref" && s.plain.size() > 3 ? s.plain[3]
                               : function == "obje_remove" && s.plain.size() > 1 ? s.plain[1]
                                                                                 : "";
    for (auto it = R.script_.begin(); it != R.script_.end(); ++it)
      if (it->function == function && (it->p2.empty() || (!s.plain.empty() && s.plain[0] == it->p2)) &&
          (it->name.empty() || it->name == name)) {
        reply = it->reply;
        const int rc = it->rc;
        if (--it->times == 0) R.script_.erase(it);
        return rc;
      }
    if (function == "obje_get" || function == "browse_begin" || function == "browse") return 229;
    return 0;
  }
  static void sink(const std::string &item, const std::string &value) { active()->replied.emplace_back(item, value); }
  static void early() { ++active()->earlies; }
  std::deque<Scripted> script_;
};

// argv of a request: p0 "veqrload", then the texts.
struct Args {
  std::vector<std::string> s;
  std::vector<char *> v;
  Args(std::initializer_list<std::string> l) : s(l) {
    s.insert(s.begin(), "veqrload");
    for (auto &x : s) v.push_back(x.data());
    v.push_back(nullptr);
  }
  int argc() const { return int(s.size()); }
  char **argv() { return v.data(); }
};

}  // namespace utest
