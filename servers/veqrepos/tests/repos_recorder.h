// A recording SQL server in the test's own process: it stands behind the
// repository's SQL link (ddupx_set_caller), answers "DAZAVO" with the
// product name it is given, returns scripted replies for statements that
// begin with a scripted text (or equal it, when the text ends with '$'),
// answers every other statement with success,
// and records every statement it is sent.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dd.h"
#include "dduu.h"
#include "veq/bind.h"

namespace rtest {

// A fresh context of the server of the dictionary "demo", without a log,
// with the requester's session active.
inline void serverContext() {
  comOpenDll();
  dd_reset();
  dd_context &c = dd_ctx();
  c.server = true;
  c.dictionary = "demo";
  c.log_mode = DD_LOG_NO;
  c.templ.node = "node1";
  c.templ.pid = 42;
  ddse_activate();
}

// An attribute in the context's memory, as loaded, with its id.
inline ddat_rec &memAttr(int32_t id, const std::string &name, const std::string &datatype) {
  ddat_rec a;
  a.id = id;
  a.name = name;
  a.datatype = datatype;
  ddda_chk_attr(a);
  std::list<ddat_rec>::iterator at;
  ddat_name_lookup(name, at);
  return *dd_ctx().attributes.insert(at, a);
}

struct Scripted {
  std::string prefix;
  ddupx_reply reply;
  int times = 1;  // how many statements it answers
};

// A reply with the sqlcode and the row items given.
inline ddupx_reply reply(int sqlcode, std::vector<std::pair<std::string, std::string>> retd = {}) {
  ddupx_reply r;
  r.stat = {{"sqlcode", (sqlcode >= 0 ? "+" : "") + std::to_string(sqlcode)}};
  if (sqlcode != 0 && sqlcode != 100) r.stat.emplace_back("sqlerrm", "rejected");
  r.retd = std::move(retd);
  return r;
}

// A call that failed: the call library's or the server's result.
inline ddupx_reply callFailed(int rc) {
  ddupx_reply r;
  r.rc = rc;
  return r;
}

class Recorder {
 public:
  explicit Recorder(std::string product = "DB2/2 1.0") : product_(std::move(product)) {
    active() = this;
    ddupx_set_caller(&Recorder::call);
    ddcomm_set_sink(&Recorder::sink);
  }
  ~Recorder() {
    ddupx_set_caller(nullptr);
    ddcomm_set_sink(nullptr);
    active() = nullptr;
  }
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  void script(const std::string &prefix, const ddupx_reply &r, int times = 1) { script_.push_back({prefix, r, times}); }
  // The scripted replies not taken go.
  void clearScript() { script_.clear(); }
  std::vector<std::string> sent;
  // The "stat" items the repository wrote into its own reply.
  std::vector<std::pair<std::string, std::string>> stat;
  std::string statItem(const std::string &name) const {
    for (const auto &kv : stat)
      if (kv.first == name) return kv.second;
    return "<none>";
  }
  // True when statements beginning with the texts of want were sent in
  // that order (others may stand between them).
  bool sentInOrder(const std::vector<std::string> &want) const {
    std::size_t at = 0;
    for (const auto &s : sent)
      if (at < want.size() && s.rfind(want[at], 0) == 0) ++at;
    return at == want.size();
  }
  int count(const std::string &prefix) const {
    int n = 0;
    for (const auto &s : sent) n += s.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  static Recorder *&active() {
    static Recorder *r = nullptr;
    return r;
  }
  static void call(const char *, const std::string &stmt, ddupx_reply &r) {
    Recorder &R = *active();
    R.sent.push_back(stmt);
    for (auto it = R.script_.begin(); it != R.script_.end(); ++it)
      if (matches(stmt, it->prefix)) {
        r = it->reply;
        if (--it->times == 0) R.script_.erase(it);
        return;
      }
    r = reply(0);
    if (stmt == "DAZAVO") r.retd = {{"dazavo", R.product_}};
  }
  static bool matches(const std::string &stmt, const std::string &p) {
    if (!p.empty() && p.back() == '$') return stmt == p.substr(0, p.size() - 1);
    return stmt.rfind(p, 0) == 0;
  }
  static int sink(const char *buffer, const char *item, const char *value) {
    if (std::string(buffer) == "stat") {
      Recorder &R = *active();
      for (auto &kv : R.stat)
        if (kv.first == item) return kv.second = value, 0;
      R.stat.emplace_back(item, value);
    }
    return 0;
  }
  std::string product_;
  std::deque<Scripted> script_;
};

}  // namespace rtest
