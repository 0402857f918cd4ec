// zevdemo: the dialogue-model creator run headless against the runtime
// double, on real object files. It opens a model set with Basic guidance,
// appends a comment line to the first model, cuts its last step and pastes
// it back, moves that step's branch one column right and back, checks the
// syntax, stores the set under a new name and prints the graph it drew
// (plain characters).
//
//   zevdemo FOLDER SET COMMENT NEWSET
//
// FOLDER is an object directory found along VEQ_PATH (as the creator's
// file names are). Exit code: the creator's result, 2 for a usage error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/bind.h"
#include "veq/usage.h"
#include "veq/zev.h"

namespace {

const char *const kUsage[] = {
    "usage: zevdemo FOLDER SET COMMENT NEWSET",
    "    runs the dialogue-model creator headless against the runtime double:",
    "    opens SET of the object directory FOLDER (found along VEQ_PATH), appends",
    "    COMMENT as a comment line, cuts the last step and pastes it back, moves",
    "    its branch right and back, checks the syntax and stores the set as",
    "    NEWSET; prints the graph it drew",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "zevdemo")) return 0;
  if (argc != 5) return veq_usageFail(kUsage, 2);
  const std::string folder = argv[1], set = argv[2], comment = argv[3], newSet = argv[4];
  setenv("VEQ_OPT", "G", 1);
  cre::Double d;
  com_fwopt(nullptr);
  d.customs["DMCTTL"] = {{"MODTITLE", "Dialogue models"}, {"STMTITLE", "Step type"}};
  d.customs["DMCMSG"] = {{"ERR13EBUF", "The clipboard is empty"}, {"INFO14ICOR", "The syntax is correct"}};
  d.customs["DMCCAT"] = {{"catalog", "1"}};
  d.customs["FILMSG"] = {{"ERR23FNTF", "File or object not found"}, {"ERR27NFRM", "Not a model set"}};

  // The keys in turn; a field exit carries the text typed into the field.
  struct Step {
    cre::Key key;
    std::string fid;
  };
  std::deque<Step> steps;
  auto press = [&](int t, int v) { steps.push_back({cre::Key{t, v}, ""}); };
  press(28, 3);                                          // append a line to the model
  steps.push_back({cre::Key{8, 5, 4, 0, 0, 0, 2}, comment});  // its comment, left by Enter
  press(8, 5);                                           // Enter: the next new line
  press(8, 5);                                           // Enter on it: line entry ends
  press(8, 1);                                           // up to the last step
  press(28, 2);                                          // cut it
  press(28, 5);                                          // paste it back
  press(28, 8);                                          // its branch one column right
  press(28, 9);                                          // and back
  press(28, 16);                                         // check the syntax
  press(8, 7);                                           // the note closes
  press(28, 21);                                         // store (checked) under the new name
  press(8, 15);                                          // quit
  d.hook = [&](uint16_t mainFun, uint32_t subFun, KOZ_PB *pb) {
    if (!((mainFun == 4 && subFun == 0x1000) || mainFun == 0x1004) || steps.empty()) return -1;
    const Step s = steps.front();
    steps.pop_front();
    if (s.key.type == 28 && s.key.value == 21) d.buffers["dial"]["koz_dmname"] = newSet;
    if (s.key.exitNo == 2) koz_puts(pb, HOI_CF_ID, HOI_CF_ID_SIZE, "c");
    d.sectionInput["!FID"] = s.fid;
    d.keys.push_back(s.key);
    return -1;
  };
  std::vector<std::string> args = {"veqdmc", "-p", folder, set};
  std::vector<char *> av;
  for (auto &a : args) av.push_back(a.data());
  av.push_back(nullptr);
  const int rc = koz_dll_main(int(args.size()), av.data(), cre::Double::callback());

  // The graph as the creator left it: symbols, letter, name and comment.
  for (DMM_CHAIN *c = dmm_first; c != nullptr;) {
    DMM_STEP *l = &c->head;
    do {
      std::string g;
      if (l == &c->head) {
        g = c->kind == DMM_LAYOUT ? "L" : c->kind == DMM_RULERS ? "#" : c->kind < DMM_TYPES ? std::string(1, char(dmm_types[c->kind].letter)) : " ";
      } else {
        for (int i = 0; i < DMM_COLS && i < l->level; ++i) {
          const char y = l->sym[i];
          g += y == '@' ? '+' : y == 'C' || y == '3' ? '|' : y;
        }
        const int t = zev::typeOf(l);
        if (l->kind != DMM_COMMENT && t >= 0) g += "-" + std::string(1, char(dmm_types[t].letter));
      }
      while (!g.empty() && g.back() == ' ') g.pop_back();
      std::string line = g;
      line.resize(std::max<size_t>(line.size(), 12), ' ');
      line += " " + std::string(l->name);
      const std::string cm = zev::text(l->attr, "c");
      if (!cm.empty()) line.resize(std::max<size_t>(line.size(), 28), ' '), line += " " + cm;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::printf("%s\n", line.c_str());
      l = l->next;
    } while (l != &c->head);
    c = c->next;
    if (c == dmm_first) break;
  }
  for (const auto &r : d.of(0x1005)) std::printf("message: %s\n", r.text.c_str());
  std::printf("zevdemo: the creator ended with %d, \"object_modified\" %s\n", rc,
              d.buffers["veqabout"]["object_modified"].c_str());
  return rc;
}
