// zavdemo: the Basic Subroutine Creator run headless against the runtime
// double, on real object files. It retrieves a subroutine set, copies one
// of its subroutines, pastes the copy under a new name with a comment,
// checks the syntax, stores the set under a new name and prints the
// outline rows it drew (plain graph characters).
//
//   zavdemo FOLDER SET SUBROUTINE NEWNAME COMMENT NEWSET
//
// FOLDER is an object directory found along VEQ_PATH (as the creator's
// file names are). Exit code: the creator's result, 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/bind.h"
#include "veq/usage.h"
#include "veq/zav.h"

namespace {

const char *const kUsage[] = {
    "usage: zavdemo FOLDER SET SUBROUTINE NEWNAME COMMENT NEWSET",
    "    runs the Basic Subroutine Creator headless against the runtime double:",
    "    opens SET of the object directory FOLDER (found along VEQ_PATH), copies",
    "    SUBROUTINE, pastes it as NEWNAME with COMMENT, checks the syntax and",
    "    stores the set as NEWSET; prints the outline it drew",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "zavdemo")) return 0;
  if (argc != 7) return veq_usageFail(kUsage, 2);
  const std::string folder = argv[1], set = argv[2], sub = argv[3], name = argv[4], comment = argv[5],
                    newSet = argv[6];
  setenv("VEQ_OPT", "G", 1);
  cre::Double d;
  com_fwopt(nullptr);
  d.customs["BSCTTL"] = {{"MODTITLE", "Basic subroutine set"}, {"PRPTITLE", "Code of subroutine"},
                         {"STMTITLE", "Line type"}};
  d.customs["BSCMSG"] = {{"ERR03NDEF", "The set holds no subroutine"},
                         {"ERR07UPOS", "A subroutine must stand on the first level"},
                         {"ERR08SIMI", "The subroutine has no name"},
                         {"ERR11SIXR", "The subroutine name is used twice"},
                         {"ERR13EBUF", "The clipboard is empty"},
                         {"INFO14ICOR", "The syntax is correct"}};
  d.customs["CREMSG"] = {{"INFO01START", "Basic Subroutine Creator"}};
  d.customs["FILTTL"] = {{"STORE", "Store"}, {"RETRIEVE", "Open"}, {"REPLACE", "Replace"}, {"DELETE", "Delete"}};
  d.customs["FILMSG"] = {{"ERR23FNTF", "File or object not found"}, {"ERR24DISC", "Disk error %d"},
                         {"ERR27NFRM", "The object is not a Basic subroutine set"}};

  // The keys, each with the text that a field exit hands over.
  struct Step {
    cre::Key key;
    std::string fid;
  };
  std::deque<Step> steps;
  auto press = [&](int t, int v) { steps.push_back({cre::Key{t, v}, ""}); };
  auto typeInto = [&](int exitNo, const std::string &text) {
    steps.push_back({cre::Key{8, 4, 4, 0, 0, 0, exitNo}, text});
  };
  // Finding the subroutine: moves down from the root until its row.
  press(8, 2);
  press(28, 4);            // copy
  press(28, 3);            // append a subroutine line
  press(29, 5);            // paste the copy onto it
  typeInto(1, name);       // its name
  typeInto(2, comment);    // its comment
  press(28, 16);           // check the syntax
  press(8, 7);             // the note closes
  press(28, 34);           // store
  press(8, 5);             // the file dialogue takes the new set's name
  press(8, 15);            // quit

  bool found = false;
  // What the user typed into a row's fields (the runtime shows it there).
  std::map<int, std::map<std::string, std::string>> typed;
  d.hook = [&](uint16_t mainFun, uint32_t subFun, KOZ_PB *pb) {
    if (mainFun == 0x1004 && !steps.empty() && !(steps.front().key.type == 8 && steps.front().key.value == 7)) {
      d.keys.push_back(cre::Key{8, 7});  // a message nobody scripted: closed
      return -1;
    }
    if (!((mainFun == 4 && subFun == 0x1000) || mainFun == 0x1004)) return -1;
    // Down to the subroutine first.
    if (!found && mainFun == 4 && zav_model != nullptr && zav_model->current != nullptr &&
        std::strcmp(zav_model->current->name, sub.c_str()) == 0) {
      found = true;
      steps.pop_front();  // the move is no longer needed
    }
    if (steps.empty()) return -1;
    Step s = steps.front();
    if (!found && s.key.type == 8 && s.key.value == 2) {
      d.keys.push_back(s.key);
      if (zav_model != nullptr && zav_model->current == zav_model->root.prev) steps.pop_front();  // not there
      return -1;
    }
    steps.pop_front();
    // What the user types into the file dialogue's name field.
    if (s.key.type == 8 && s.key.value == 5 && mainFun == 4) {
      char cf[HOI_CF_ID_SIZE] = "";
      koz_gets(pb, HOI_CF_ID, HOI_CF_ID_SIZE, cf);
      if (std::strcmp(cf, "koz_filename") == 0) d.sectionInput["koz_bsname"] = newSet;
    }
    d.sectionInput["!FID"] = s.fid;
    if (s.key.exitNo != 0 && zav_model != nullptr && zav_model->current != nullptr) {
      typed[zav_model->current->row][s.key.exitNo == 1 ? "id" : "c"] = s.fid;
    }
    d.keys.push_back(s.key);
    return -1;
  };
  std::vector<std::string> args = {"veqsrc", folder, set};
  std::vector<char *> av;
  for (auto &a : args) av.push_back(a.data());
  av.push_back(nullptr);
  const int rc = koz_dll_main(int(args.size()), av.data(), cre::Double::callback());

  // The rows as the creator last wrote them.
  std::map<int, std::map<std::string, std::string>> rows;
  int cur = 0;
  for (const auto &r : d.requests) {
    if (r.mainFun == 0x4007 && r.subFun != 0x2803 && r.subFun != 0x40000001u) cur = r.seq;
    if (r.mainFun == 0x4007 && r.subFun == 0x2803) cur = 0;
    if (r.mainFun == 0x4008 && r.subFun == 0x800) rows.erase(r.seq);
    if (r.mainFun == 5 && r.subFun == 0x1000) {
      for (const auto &[k, v] : r.items) rows[cur][k] = v;
    }
  }
  for (auto &[row, f] : rows) {
    if (row == 0 || f.count("id") == 0) continue;
    for (const auto &[k, v] : typed[row]) f[k] = v;
    std::string graph;
    for (int i = 0; i <= 10; ++i) {
      if (i > 0) graph += f.count("s" + std::to_string(i)) ? f["s" + std::to_string(i)] : " ";
      graph += f.count("L" + std::to_string(i)) ? f["L" + std::to_string(i)] : " ";
    }
    while (!graph.empty() && graph.back() == ' ') graph.pop_back();
    std::string line = graph;
    line.resize(6, ' ');
    line += " " + f["id"];
    if (!f["c"].empty()) line.resize(std::max(line.size(), size_t(28)), ' '), line += " " + f["c"];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
  for (const auto &r : d.of(0x1005)) std::printf("message: %s\n", r.text.c_str());
  std::printf("zavdemo: the creator ended with %d, \"object_modified\" %s\n", rc,
              d.buffers["veqabout"]["object_modified"].c_str());
  return rc;
}
