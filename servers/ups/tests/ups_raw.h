// Test helpers: an echosrv process started with its environment, and a raw
// client of the server protocol that builds the 0xD403 request by hand.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/tlv_levl.h"

extern char **environ;

namespace upstest {

using Items = std::map<std::string, std::string>;
using Vars = std::vector<std::pair<std::string, std::string>>;

// A unique port name per test process and call.
inline std::string uniquePort(const char *tag) {
  static int n = 0;
  return std::string("\\upst\\") + tag + std::to_string(getpid()) + "_" + std::to_string(++n);
}

// echosrv with the process environment and the given variables (an empty
// value removes the variable); its standard error goes to errFile when set.
class Server {
 public:
  Server(std::vector<std::pair<std::string, std::string>> vars, const std::string &errFile = "") {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
      std::string s = *e;
      bool replaced = false;
      for (auto &v : vars)
        if (s.rfind(v.first + "=", 0) == 0) replaced = true;
      if (!replaced) env.push_back(s);
    }
    for (auto &v : vars)
      if (!v.second.empty()) env.push_back(v.first + "=" + v.second);
    std::vector<char *> envp;
    for (auto &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const char *program = ECHOSRV;  // looked up before the fork
    pid_ = fork();
    if (pid_ == 0) {
      if (!errFile.empty()) {
        if (FILE *f = std::freopen(errFile.c_str(), "w", stderr)) (void)f;
      }
      char *argv[] = {const_cast<char *>("echosrv"), nullptr};
      execve(program, argv, envp.data());
      _exit(127);
    }
  }
  ~Server() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // Waits up to 20 s for the process to end; its wait status, or -1.
  int wait() {
    for (int i = 0; i < 2000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  int stop() {
    kill(pid_, SIGTERM);
    return wait();
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

struct Param {
  Param(const char *t = "") : text(t) {}
  Param(std::string t) : text(std::move(t)) {}
  static Param buf(Items items) {
    Param p;
    p.buffer = std::move(items);
    p.isBuffer = true;
    return p;
  }
  std::string text;
  Items buffer;  // used when isBuffer
  bool isBuffer = false;
};

struct Reply {
  int rc = 0;   // transport result of the exchange
  Items ctl, stat, retd;
  std::map<std::string, Items> named;
};

// Items of a level as name -> text.
inline Items itemsOf(TLV_ADM *lvl) {
  Items out;
  if (!lvl) return out;
  for (TLV_ITEMREF *ref = tlv_sstart(lvl); ref; ref = tlv_snext(lvl)) {
    if (!tlv_typeFid(ref->item)) continue;
    const int32_t len = tlv_length(ref->item) - static_cast<int32_t>(ref->value - ref->item);
    std::size_t k = 0;
    while (static_cast<int32_t>(k) < len && ref->value[k]) ++k;
    out[tlv_dataFid(ref->item)] = std::string(reinterpret_cast<char *>(ref->value), k);
  }
  return out;
}

class Client {
 public:
  explicit Client(const std::string &port) : port_(port) {
    comOpenDll();
    dih_cbinit(&cb_, nullptr, 512);
    cb_->port_name = port_.data();
    cb_->conn_timeout = 20;  // the server may still be starting
    dih_cbobid(cb_, 0xD403, 512);
  }
  ~Client() {
    disconnect();
    dih_cbcbid(cb_);
    dih_cbfree(cb_);
  }
  int connect() { return dih_func(DIH_CONNECT, cb_, nullptr); }
  void disconnect() { dih_func(DIH_DISCONNECT, cb_, nullptr); }
  DIH_CB *cb() { return cb_; }

  // Builds a request: control items (numbers when the value starts with a
  // digit or sign) and, unless withoutParams, the parameter level.
  void build(const std::vector<std::pair<std::string, std::string>> &ctl, const std::vector<Param> &params,
             bool withoutParams = false) {
    COM_DLL *ctx = comGetDllHandle();
    tlv_dall(cb_->bid);
    if (!ctl.empty()) {
      TLV_ADM *c = tlvlow(ctx, cb_->bid, 0xD400, nullptr, nullptr);
      for (auto &it : ctl) {
        const char ch = it.second.empty() ? 'x' : it.second[0];
        const bool num = (ch >= '0' && ch <= '9') || ch == '-' || ch == '+';
        tlv_wapp(c, num ? TLV_NUMBER : TLV_TEXT, it.first.c_str(), 0, it.second.c_str());
      }
      tlv_lcl(c);
    }
    if (withoutParams) return;
    TLV_ADM *p = tlvlow(ctx, cb_->bid, 0xD401, nullptr, nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const std::string name = "p" + std::to_string(i);
      if (params[i].isBuffer) {
        TLV_ADM *b = tlvloa(ctx, p, TLV_NAMEDCONS, name.c_str(), nullptr);
        for (auto &it : params[i].buffer) tlv_wapp(b, TLV_TEXT, it.first.c_str(), 0, it.second.c_str());
        tlv_lcl(b);
      } else {
        tlv_wapp(p, TLV_TEXT, name.c_str(), 0, params[i].text.c_str());
      }
    }
    tlv_lcl(p);
  }

  Reply exchange() {
    Reply r;
    r.rc = dih_exch(cb_);
    if (r.rc != 0) return r;
    auto level = [&](uint16_t type) { return tlv_lor(cb_->bid, type, nullptr, nullptr); };
    auto take = [&](uint16_t type, Items &into) {
      if (TLV_ADM *l = level(type)) {
        into = itemsOf(l);
        tlv_close(l);
      }
    };
    take(0xD400, r.ctl);
    take(0xD402, r.stat);
    take(0xD403, r.retd);
    if (TLV_ADM *l = level(0xD404)) {
      for (TLV_ITEMREF *ref = tlv_sstart(l); ref; ref = tlv_snext(l)) {
        if (!tlv_typeConstructor(ref->item) || !tlv_typeFid(ref->item)) continue;
        const std::string name = tlv_dataFid(ref->item);
        TLV_ADM *sub = tlv_lor(l, TLV_NAMEDCONS, name.c_str(), nullptr);
        r.named[name] = itemsOf(sub);
        if (sub) tlv_close(sub);
      }
      tlv_close(l);
    }
    return r;
  }

  // A function request (code 0) of function fn with text arguments.
  Reply call(const std::string &fn, const std::vector<std::string> &args = {},
             std::vector<std::pair<std::string, std::string>> extraCtl = {}) {
    std::vector<Param> params{{"echosrv"}, {fn}};
    for (auto &a : args) params.push_back(Param(a));
    extraCtl.insert(extraCtl.begin(), {"sn", "echosrv"});
    build(extraCtl, params);
    return exchange();
  }

  // A request of another function code without parameters.
  Reply code(int fu, const std::string &node = "") {
    Vars ctl{{"fu", std::to_string(fu)}, {"sn", "echosrv"}};
    if (!node.empty()) ctl.push_back({"nd", node});
    build(ctl, {}, true);
    return exchange();
  }

 private:
  std::string port_;
  DIH_CB *cb_ = nullptr;
};

}  // namespace upstest
