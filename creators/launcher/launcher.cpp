// The launchers veq, veqmsc, veqobj, veqfbc, veqdsc and veqdmc: one program
// text, built once per launcher with its start data (LCH_KIND). Each takes
// its arguments (options, directory, model, menu set, "-E" environment
// entries), builds the runtime's word list and runs
// <installation root>/bin/veqrun in its place; when that start fails it
// shows "Can't load: <path>" in a box titled "VEQ" and ends with 0.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_mbox.h"
#include "veq/bind_osd.h"
#include "veq/kernel/process.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/usage.h"

#ifndef LCH_KIND
#error LCH_KIND names the launcher
#endif

namespace {

// Each value is at most this long; longer ones are cut.
constexpr size_t kValueMax = 255;
// The runtime takes at most this many words.
constexpr size_t kWordsMax = 39;

enum Kind { VEQ, VEQMSC, VEQOBJ, VEQFBC, VEQDSC, VEQDMC };

// The start data of a launcher.
struct Start {
  const char *letters;  // appended to the options
  const char *menuSet;  // VEQ_PMSK (null: veq's own menu mask)
  const char *dir;      // VEQ_SDIR of a tool application
  const char *model;    // VEQ_SMOD of a tool application
  const char *dll;      // the creator library (DLL mode)
  const char *last;     // the creator's argument
};
constexpr Start kStarts[] = {
    {"ds", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"sc", "VEQMSC.VEQ_PM", "VEQMSC", "START", nullptr, nullptr},
    {"sc", "VEQUTIL.VEQ_OBJ", "VEQUTIL", "STARTOBJ", nullptr, nullptr},
    {"sc", "FBC.VEQ_PM", "FBC", "START", nullptr, nullptr},
    {"WDc", "REZ.VEQ_PM", nullptr, nullptr, "veqdsc$$", ""},
    {"WDc", "ZEV.VEQ_PM", nullptr, nullptr, "veqdmc$$", "-p"},
};

struct Values {
  std::string options, directory, model, menuMask;
  std::vector<std::string> env;
};

std::string bounded(const char *text) { return std::string(text, strnlen(text, kValueMax)); }

}  // namespace

// The values of the arguments: the first '-' argument's letters, then
// directory, model and menu mask; "-E" entries always go to the
// environment list; further arguments are ignored.
void get_options(char **argv, Values &v) {
  int others = 0;
  for (int i = 1; argv[i] != nullptr; ++i) {
    const char *a = argv[i];
    if (std::strncmp(a, "-E", 2) == 0) {
      v.env.push_back(bounded(a + 2));
    } else if (a[0] == '-' && v.options.empty()) {
      v.options = bounded(a + 1);
    } else if (others == 0) {
      v.directory = bounded(a);
      ++others;
    } else if (others == 1) {
      v.model = bounded(a);
      ++others;
    } else if (others == 2) {
      // A menu set without its own directory lies in the application's.
      v.menuMask = std::strchr(a, '.') != nullptr ? bounded(a) : bounded((v.directory + "." + a).c_str());
      ++others;
    }
  }
  if (v.directory.empty() || v.model.empty()) v.menuMask.clear();
}

// The runtime's words, each value one word (a value holding blanks stays
// whole), at most kWordsMax.
std::vector<std::string> get_start_str(char **argv) {
  Values v;
  get_options(argv, v);
  const Start &s = kStarts[LCH_KIND];
  const std::string opt = "VEQ_OPT=" + v.options + s.letters;
  std::vector<std::string> w{"veqrun", opt};
  if (LCH_KIND == VEQ) {
    w.push_back("VEQ_SDIR=" + v.directory);
    w.push_back("VEQ_SMOD=" + v.model);
    if (v.env.empty()) w.emplace_back();
    for (const std::string &e : v.env) w.push_back(e);
    if (!v.menuMask.empty()) w.push_back("VEQ_PMSK=" + v.menuMask);
    w.emplace_back("-end");
  } else {
    w.emplace_back("VEQ_CTAB=CTKBPM");
    w.push_back(std::string("VEQ_PMSK=") + s.menuSet);
    if (s.dir != nullptr) {
      w.push_back(std::string("VEQ_SDIR=") + s.dir);
      w.push_back(std::string("VEQ_SMOD=") + s.model);
    }
    w.push_back("VEQCRE_SDIR=" + v.directory);
    w.push_back("VEQCRE_SMOD=" + v.model);
    if (s.dll != nullptr) {
      w.emplace_back("-end");
      w.emplace_back(s.dll);
      w.emplace_back(s.last);
    }
  }
  if (w.size() > kWordsMax) w.resize(kWordsMax);
  return w;
}

constexpr const char *kNames[] = {"veq", "veqmsc", "veqobj", "veqfbc", "veqdsc", "veqdmc"};

int main(int argc, char **argv, char **envp) {
  const std::string synopsis = std::string("usage: ") + kNames[LCH_KIND] + " [ARGUMENT ...]";
  const char *const usage[] = {
      synopsis.c_str(),
      "    starts <installation root>/bin/veqrun in its place with the launcher's",
      "    start data and the ARGUMENTs (options, directory, model, menu set, and",
      "    -E NAME=VALUE environment entries)",
      nullptr,
  };
  if (veq_usage(argc, argv, usage, kNames[LCH_KIND])) return 0;
  COM_DLL *ctx = comOpenDll();
  comSetenviron(ctx, envp);
  comSetarg(ctx, argc, argv);
  const std::vector<std::string> words = get_start_str(argv);
  const char *root = osd_veqroot();
  const std::string program = std::string(root != nullptr ? root : ".") + "/bin/veqrun";
  comCloseDll();

  veq::kernel::spawn_options o;
  o.program = program;
  o.argv = words;
  o.inherit_env = true;
  veq::kernel::exec(o);

  const std::string text = "Can't load: " + program;
  if (const PM_HAB hab = pm_initialize(); hab != 0) {
    pm_createMsgQueue(hab, 0);
    if (std::strcmp(pm_backendName(), "headless") == 0) com_boxtext(1);
  } else {
    com_boxtext(1);
  }
  com_msgbox(text.c_str(), "VEQ", MB_ICONHAND);
  return 0;
}
