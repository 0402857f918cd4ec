// Filing dialogue pieces: the requests of the filing commands, their
// operation texts, access words and modes, the messages of refused requests
// and the lines of a filing answer (veq/eui.h).
#include <cstring>
#include <string>
#include <vector>

#include "veq/eui.h"
#include "veq/hoi_cust.h"

namespace {

enum : uint16_t { kInit, kKill, kOpen, kClose, kCont, kDdescr, kQuery, kFmaint, kModown, kExit };
constexpr const char *kOps[] = {"init", "kill", "open", "close", "cont", "ddescr", "query", "fmaint", "modown", "exit"};

struct Row {
  int cmd;
  uint16_t op, flags;
  const char *title, *form;
  uint16_t first;
};

// Document 0x800, folder 0x400, drawer 0x200, cabinet 0x100.
constexpr Row kRows[] = {
    {16, kCont, 1, "eu10", "FILDOC", 1},          {17, kCont, 3, "eu11", "FILDOC", 1},
    {18, kCont, 2, "eu12", "FILDOC", 1},          {19, kFmaint, 0x802, "eu13", "FILDOC", 1},
    {20, kQuery, 0, "eu14", "FILDBA", 0},         {23, kFmaint, 0x402, "eu17", "FILFLD", 2},
    {24, kFmaint, 0x202, "eu43", "FILDRW", 3},    {25, kFmaint, 0x102, "eu42", "FILCAB", 0},
    {26, kFmaint, 0x401, "eu16", "FILFLD", 2},    {27, kFmaint, 0x201, "eu15", "FILDRW", 3},
    {35, kFmaint, 0x101, "eu41", "FILCAB", 0},    {52, kModown, 0x802, "eu70", "FILACC", 1},
    {53, kModown, 0x402, "eu71", "FILACC", 2},    {54, kModown, 0x202, "eu72", "FILACC", 3},
    {55, kModown, 0x102, "eu73", "FILACC", 0},    {65, kCont, 5, "eu10", "FILDOC", 1},
};

}  // namespace

extern "C" {

int eui_fstate(int cmd, int haveName, EUI_FSTATE *st) {
  *st = EUI_FSTATE{};
  for (const Row &r : kRows) {
    if (r.cmd != cmd) continue;
    st->op = r.op;
    st->flags = r.flags;
    st->title = r.title;
    st->form = r.form;
    st->first = r.first;
    return cmd == 65 && haveName ? 0 : 1;
  }
  return 1;
}

int eui_mode(const char *text) {
  if (text == nullptr) return 0;
  const std::string t = text;
  if (t == hoi_custom("eu75")) return 4;
  if (t == hoi_custom("eu76")) return 2;
  if (t == hoi_custom("eu77")) return 6;
  return 0;
}

int eui_modebits(const char *owner, const char *group, const char *other) {
  return eui_mode(owner) << 6 | eui_mode(group) << 3 | eui_mode(other);
}

const char *eui_srhkey(int kind, int code, int flags) {
  const bool cab = flags & 0x100, drw = flags & 0x200, fld = flags & 0x400, doc = flags & 0x800;
  if (kind == 1 || kind == 2) {
    const bool one = kind == 1;
    if (cab) return one ? "eu35" : "eu36";
    if (drw) return one ? "eu33" : "eu34";
    if (fld) return one ? "eu8" : "eu9";
    if (doc) return one ? "eu6" : "eu7";
    return nullptr;
  }
  if (kind == 11 && code == 24) return "eu74";
  return "eu55";
}

}  // extern "C"

std::string eui_optext(int op, int flags) {
  std::string t = op >= 0 && op < static_cast<int>(std::size(kOps)) ? kOps[op] : "none";
  t += "+";
  if (flags == 0) return t + "none";
  if (op == kCont) {
    const int v = flags & 0xFF;
    const char *w = v == 1 ? "store" : v == 2 ? "repl" : v == 3 ? "retr" : v == 4 ? "rem" : v == 5 ? "force"
                    : v == 16 ? "runit" : "none";
    return t + w;
  }
  struct Bit {
    int bit;
    const char *word;
  };
  static const Bit query[] = {{0x10, "exists"}, {0x20, "accwr"}, {0x40, "accrd"}, {0x1000, "expand"}};
  static const Bit fmaint[] = {{1, "create"}, {2, "delete"}, {4, "copy"}};
  static const Bit modown[] = {{1, "get"}, {2, "set"}};
  static const Bit objects[] = {{0x800, "doc"}, {0x400, "folder"}, {0x200, "drawer"}, {0x100, "cabinet"}, {0x80, "dbase"}};
  const Bit *bits = nullptr;
  size_t n = 0;
  if (op == kQuery) bits = query, n = std::size(query);
  else if (op == kFmaint) bits = fmaint, n = std::size(fmaint);
  else if (op == kModown) bits = modown, n = std::size(modown);
  std::vector<std::string> words;
  for (size_t i = 0; i < n; ++i)
    if (flags & bits[i].bit) words.emplace_back(bits[i].word);
  for (const Bit &b : objects)
    if (flags & b.bit) words.emplace_back(b.word);
  if (words.empty()) return t + "none";
  for (size_t i = 0; i < words.size(); ++i) t += (i > 0 ? "+" : "") + words[i];
  return t;
}

bool eui_lines(const std::string &answer, std::vector<std::string> *lines) {
  lines->clear();
  constexpr size_t kMost = 200;
  size_t start = 0;
  std::vector<std::string> all;
  while (start <= answer.size() && all.size() <= kMost) {
    const size_t nl = answer.find('\n', start);
    all.push_back(answer.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (all.size() < 2) return false;  // one line (or none): nothing to list
  all.pop_back();                     // the text behind the last line feed
  if (all.size() > kMost) all.resize(kMost);
  *lines = std::move(all);
  return true;
}
