// The other process of the distributor and task-list tests. It loads REQDIST
// (and TASKREG, or any library) by module name, keeps a window of its own
// for the distributor's notifications, and runs the commands of its
// standard input, one line each, fields separated by '|', answering one
// line:
//   win                         makes the window: its handle
//   app|NAME                    APLICACION_crear with the window's three
//                               triples (4200 and 101, 102, 103): "rc handle"
//   query|APP                   APLICACION_consultar: "rc name unattended pending"
//   drop|APP                    APLICACION_borrar: rc
//   send|NAME|CLIENT|SERVER|DATA  PETICION_crear: "rc request"
//   read|REQ                    PETICION_consultar: "rc name|client|server|data|answer"
//   answer|REQ|TEXT             PETICION_modificar with 1: rc
//   del|REQ                     PETICION_borrar: rc
//   mgp|TEXT                    MGP_crear: rc
//   mgpq                        MGP_consultar: "rc text"
//   wait                        the next notification: "p1 p2", "none" after 20 s
//   load|MODULE                 loads a library by module name: "ok" or "fail"
//   insert|NAME|TITLE           TASKREG InsertaEnLista: "rc switch app name"
//   remove|SWITCH|APP           TASKREG BorraDeLista: rc
//   title|SWITCH                the task-list entry's title: "[title]" or "none"
//   key|SWITCH                  posts a key to the entry's window: "ok"
//   name                        the name buffer given to the last insert
//   pid                         the process id
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "veq/kernel/module.h"
#include "veq/pm.h"

namespace {

namespace kn = veq::kernel;

std::vector<kn::module> g_mods;
PM_HAB g_hab = 0;
PM_HWND g_win = 0;
char g_name[16] = {};  // the caller's name buffer of InsertaEnLista

void *fn(const char *name) {
  for (auto &m : g_mods)
    if (void *f = m.symbol(name)) return f;
  return nullptr;
}

template <class F>
F *fn_as(const char *name) {
  return reinterpret_cast<F *>(fn(name));
}

void answer(const std::string &text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = line.find('|', start);
    f.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return f;
    start = bar + 1;
  }
}

uint32_t num(const std::vector<std::string> &f, std::size_t i) {
  return i < f.size() ? static_cast<uint32_t>(std::strtoul(f[i].c_str(), nullptr, 10)) : 0;
}

const char *text(const std::vector<std::string> &f, std::size_t i) { return i < f.size() ? f[i].c_str() : ""; }

bool load_module(const std::string &name) {
  kn::module m;
  if (kn::module::load(name, m) != kn::err::ok) return false;
  g_mods.push_back(std::move(m));
  return true;
}

std::string wait_note() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  PM_QMSG m{};
  while (std::chrono::steady_clock::now() < end) {
    if (g_hab && pm_peekMsg(g_hab, &m, 0, 0, 0, 1)) {
      if (m.msg == 4200) return std::to_string(m.mp1) + " " + std::to_string(m.mp2);
      pm_dispatchMsg(g_hab, &m);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return "none";
}

}  // namespace

int main() {
  if (!load_module("REQDIST")) std::fprintf(stderr, "rq_helper: REQDIST not loaded\n");
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::vector<std::string> f = split(line);
    const std::string &cmd = f[0];
    if (cmd == "win") {
      g_hab = pm_initialize();
      pm_createMsgQueue(g_hab, 0);
      pm_openPostPort(nullptr, nullptr);
      pm_registerClass(g_hab, "RQHELPER", pm_defWindowProc, 0, 0);
      g_win = pm_createWindow(PM_HWND_OBJECT, "RQHELPER", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0, nullptr, nullptr);
      answer(std::to_string(g_win));
    } else if (cmd == "app") {
      uint32_t h = 0;
      auto *f1 = fn_as<int32_t(const char *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint32_t, uint32_t, int32_t, uint32_t *)>("APLICACION_crear");
      const int32_t rc = f1(text(f, 1), g_win, 4200, 101, g_win, 4200, 102, g_win, 4200, 103, 1, &h);
      answer(std::to_string(rc) + " " + std::to_string(h));
    } else if (cmd == "query") {
      char name[256] = {};
      uint32_t u1 = 0, un = 0, pe = 0, u2 = 0;
      const int32_t rc = fn_as<int32_t(uint32_t, char *, uint32_t *, uint32_t *, uint32_t *, uint32_t *)>(
          "APLICACION_consultar")(num(f, 1), name, &u1, &un, &pe, &u2);
      answer(std::to_string(rc) + " " + name + " " + std::to_string(un) + " " + std::to_string(pe));
    } else if (cmd == "drop") {
      answer(std::to_string(fn_as<int32_t(uint32_t)>("APLICACION_borrar")(num(f, 1))));
    } else if (cmd == "send") {
      char buf[256] = {};
      uint32_t req = 0;
      const int32_t rc = fn_as<int32_t(const char *, uint32_t, const char *, const char *, char *, uint32_t *)>(
          "PETICION_crear")(text(f, 1), num(f, 2), text(f, 3), text(f, 4), buf, &req);
      answer(std::to_string(rc) + " " + std::to_string(req));
    } else if (cmd == "read") {
      char name[256] = {}, data[256] = {}, buf[256] = {};
      uint32_t c = 0, s = 0, u1 = 0, u2 = 0;
      const int32_t rc = fn_as<int32_t(uint32_t, char *, uint32_t *, uint32_t *, uint32_t *, uint32_t *, char *,
                                       char *)>("PETICION_consultar")(num(f, 1), name, &c, &s, &u1, &u2, data, buf);
      answer(std::to_string(rc) + " " + name + "|" + std::to_string(c) + "|" + std::to_string(s) + "|" + data +
             "|" + buf);
    } else if (cmd == "answer") {
      answer(std::to_string(
          fn_as<int32_t(uint32_t, int32_t, const char *)>("PETICION_modificar")(num(f, 1), 1, text(f, 2))));
    } else if (cmd == "del") {
      answer(std::to_string(fn_as<int32_t(uint32_t)>("PETICION_borrar")(num(f, 1))));
    } else if (cmd == "mgp") {
      answer(std::to_string(fn_as<int32_t(const char *)>("MGP_crear")(text(f, 1))));
    } else if (cmd == "mgpq") {
      char t[256] = {};
      const int32_t rc = fn_as<int32_t(char *)>("MGP_consultar")(t);
      answer(std::to_string(rc) + " " + t);
    } else if (cmd == "wait") {
      answer(wait_note());
    } else if (cmd == "load") {
      answer(load_module(text(f, 1)) ? "ok" : "fail");
    } else if (cmd == "insert") {
      std::snprintf(g_name, sizeof g_name, "%s", text(f, 1));
      int32_t sw = 0, app = 0;
      auto *ins = fn_as<int32_t(char *, const char *, int32_t *, int32_t *)>("InsertaEnLista");
      const int32_t rc = ins ? ins(g_name, text(f, 2), &sw, &app) : -1;
      answer(std::to_string(rc) + " " + std::to_string(sw) + " " + std::to_string(app) + " " + g_name);
    } else if (cmd == "remove") {
      auto *rem = fn_as<int32_t(int32_t, int32_t)>("BorraDeLista");
      answer(std::to_string(rem ? rem(static_cast<int32_t>(num(f, 1)), static_cast<int32_t>(num(f, 2))) : -1));
    } else if (cmd == "title") {
      PM_SWCNTRL e{};
      answer(pm_querySwitchEntry(num(f, 1), &e) ? "[" + std::string(e.title) + "]" : "none");
    } else if (cmd == "key") {
      PM_SWCNTRL e{};
      const bool ok = pm_querySwitchEntry(num(f, 1), &e) && pm_postMsg(e.hwnd, WM_CHAR, KC_CHAR, 'x');
      answer(ok ? "ok" : "fail");
    } else if (cmd == "name") {
      answer(g_name);
    } else if (cmd == "pid") {
      answer(std::to_string(getpid()));
    } else {
      answer("?");
    }
  }
  return 0;
}
