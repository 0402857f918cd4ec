// The other side of the registry tests: a process that loads a library on
// the template as the runtime loads a declared DLL (osd_lib_load) and runs
// the commands of its standard input, one line each, answering one line:
//   load PATH           "ok" or "fail"
//   unload              "ok"
//   cycle PATH N        loads and unloads N times: "<last index> <refusals>"
//   int NAME [A [B]]    an int function of 0 to 2 int arguments: its result
//   void NAME A B       a void function of two ints: "ok"
//   text NAME A         a text function of one int: "[text]"
//   del PATTERN W       DkitDelete: its result
//   diag                DkitDiagnostic: "[text]"
//   log TEXT            DkitLog: "ok"
//   pid                 the process id
//   exit                ends normally (the library detaches)
//   crash               ends at once, without detaching
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "veq/osd.h"

namespace {

OSD_HMODULE g_mod = nullptr;

void *fn(const std::string &name) { return g_mod ? osd_lib_getFunc(g_mod, name.c_str()) : nullptr; }

void answer(const std::string &text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd, name;
    in >> cmd;
    if (cmd == "load") {
      in >> name;
      g_mod = osd_lib_load(name.c_str());
      answer(g_mod ? "ok" : "fail");
    } else if (cmd == "unload") {
      if (g_mod) osd_lib_free(g_mod);
      g_mod = nullptr;
      answer("ok");
    } else if (cmd == "cycle") {
      int n = 0, last = 0, refused = 0;
      in >> name >> n;
      for (int i = 0; i < n; ++i) {
        OSD_HMODULE m = osd_lib_load(name.c_str());
        if (!m) {
          ++refused;
          continue;
        }
        last = reinterpret_cast<int (*)()>(osd_lib_getFunc(m, "IndiceUsuario"))();
        osd_lib_free(m);
      }
      answer(std::to_string(last) + " " + std::to_string(refused));
    } else if (cmd == "int") {
      in >> name;
      int a = 0, b = 0, args = 0;
      if (in >> a) ++args;
      if (args && in >> b) ++args;
      void *f = fn(name);
      if (!f) answer("nofunc");
      else if (args == 0) answer(std::to_string(reinterpret_cast<int (*)()>(f)()));
      else if (args == 1) answer(std::to_string(reinterpret_cast<int (*)(int)>(f)(a)));
      else answer(std::to_string(reinterpret_cast<int (*)(int, int)>(f)(a, b)));
    } else if (cmd == "void") {
      int a = 0, b = 0;
      in >> name >> a >> b;
      if (void *f = fn(name)) reinterpret_cast<void (*)(int, int)>(f)(a, b);
      answer("ok");
    } else if (cmd == "text") {
      int a = 0;
      in >> name >> a;
      void *f = fn(name);
      answer(f ? "[" + std::string(reinterpret_cast<const char *(*)(int)>(f)(a)) + "]" : "nofunc");
    } else if (cmd == "del") {
      int w = 0;
      in >> name >> w;
      void *f = fn("DkitDelete");
      answer(f ? std::to_string(reinterpret_cast<int (*)(const char *, int)>(f)(name.c_str(), w)) : "nofunc");
    } else if (cmd == "diag") {
      char text[256] = {};
      if (void *f = fn("DkitDiagnostic")) reinterpret_cast<void (*)(char *)>(f)(text);
      answer("[" + std::string(text) + "]");
    } else if (cmd == "log") {
      std::getline(in >> std::ws, name);
      if (void *f = fn("DkitLog")) reinterpret_cast<void (*)(const char *)>(f)(name.c_str());
      answer("ok");
    } else if (cmd == "pid") {
      answer(std::to_string(getpid()));
    } else if (cmd == "exit") {
      std::exit(0);
    } else if (cmd == "crash") {
      _exit(0);
    } else {
      answer("?");
    }
  }
  return 0;
}
