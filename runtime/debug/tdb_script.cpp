// A scripted debugging run without an operator (veq/tdb_script.h): the
// window handler on the headless window manager, the line debugger switched
// on, the developer's keys given to the debugger's reads one by one, and
// every stop printed as the debugger window shows it.
#include "veq/tdb_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "veq/bas_d00.h"
#include "veq/hoi_dd.h"
#include "veq/pm.h"
#include "veq/slh.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

#include "../vth/vth_keys.h"

namespace {

FILE *g_out = nullptr;
bool g_started = false;

// Every stop: the line with the statement about to run in brackets.
void stopped(const char *text, int start, int length) {
  if (g_out == nullptr || text == nullptr) return;
  std::string line = text;
  if (start >= 0 && static_cast<size_t>(start) <= line.size()) {
    const size_t end = std::min(line.size(), static_cast<size_t>(start) + static_cast<size_t>(std::max(length, 0)));
    line.insert(end, "]");
    line.insert(static_cast<size_t>(start), "[");
  }
  std::fprintf(g_out, "debugger stops: %s\n", line.c_str());
}

}  // namespace

extern "C" {

int tdb_scriptStart(const char *keys, FILE *out) {
  setenv("VEQ_DISPLAY", "headless", 1);
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || vth_pmin() != 1 || vth_init(root->cur) != 0) return 1;
  g_started = true;
  VTH_LS *prim = vth_opls("", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim != nullptr) vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100);
  root->background = 1;  // without an operator a read with no key ends at once
  tdb_init();
  slh_switch(SLH_ON, 8);
  // The keys, or a file of them: one key a line, '#' starting a comment.
  std::string list = keys != nullptr ? keys : "";
  if (std::ifstream file(list); file) {
    list.clear();
    for (std::string line; std::getline(file, line);) {
      line = line.substr(0, line.find('#'));
      line.erase(0, line.find_first_not_of(" \t"));
      line.erase(line.find_last_not_of(" \t\r") + 1);
      if (!line.empty()) list += (list.empty() ? "" : ",") + line;
    }
  }
  std::istringstream in(list);
  for (std::string k; std::getline(in, k, ',');) {
    int t = 0, v = 0;
    if (std::sscanf(k.c_str(), "%d/%d", &t, &v) == 2 && t > 0 && t < 32 && v >= 0 && v < 256) {
      vth_altbuf(nullptr, t, v);
    } else {
      std::fprintf(stderr, "debugger key %s: not TYPE/VALUE\n", k.c_str());
      return 2;
    }
  }
  g_out = out;
  bas_d00_setObserver(stopped);
  return 0;
}

void tdb_scriptEnd(void) {
  bas_d00_setObserver(nullptr);
  g_out = nullptr;
  if (!g_started) return;
  slh_switch(SLH_OFF, 8);
  tdb_kill();
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr) {
    root->background = 0;
    vth_kill(root->cur);
  }
  g_started = false;
}

}  // extern "C"
