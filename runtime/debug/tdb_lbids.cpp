// The buffer list (veq/tdb.h): every named buffer of the runtime, the
// buffers of the sections of all dialogues and the environment, with their
// dialogue numbers, alias connections and sizes; a chosen buffer opens in
// the field viewer, and the whole list prints or saves with the contents of
// every buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/ssm_rec.h"
#include "veq/tdb.h"
#include "veq/tlv_bid.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr int kMaxEntries = 199;
constexpr uint32_t kNormal = 1;
constexpr uint32_t kHighlight = 0x10000000u;  // only bit 28
const char *const kEnvironment = "ENVIRONMENT";

struct Entry {
  std::string name;
  TLV_ADM *buffer = nullptr;  // none for section buffers and the environment
  long totSize = 0, effSize = 0;
  int32_t dialNo = 0;
  bool isAlias = false;
  TLV_ADM *target = nullptr;  // the end of the alias chain; itself when no alias
};

struct ListState {
  std::vector<Entry> entries;
  int nameWidth = 0, connWidth = 0;
  int selected = -1;
  int mode = 0;
};

// Remembered across lists: the name last selected and the last file saved to.
std::string g_lastName;
std::string g_lastFile;

const std::vector<uint8_t> &listKeys() {
  static const std::vector<uint8_t> t =
      tdb::keyTable({{3, {24, 48, 50, 52}}, {8, {1, 2, 5, 12, 13, 15, 17, 26}}, {28, {}}});
  return t;
}

std::string nameOf(TLV_ADM *h) {
  const char *n = h != nullptr ? tlv_admBufName(h) : nullptr;
  return n != nullptr ? n : "";
}

bool refersByComment(const Entry &e) {
  return e.isAlias && e.buffer != nullptr && (e.buffer->flags & TLV_F_ALIASSELF) != 0;
}


void addNamed(ListState &s, TLV_ADM *h, int current) {
  if (h == nullptr || s.entries.size() >= kMaxEntries) return;
  const std::string name = nameOf(h);
  if (name.empty()) return;
  const int32_t number = tlv_admBufNum(h);
  if (s.mode == 2 && current != 0 && number != 0 && number != current) return;
  Entry e;
  e.name = name;
  e.buffer = h;
  e.totSize = static_cast<long>(tlv_admBufSize(h));
  e.effSize = static_cast<long>(tlv_admEffSize(h));
  e.dialNo = number;
  e.isAlias = tlv_admIsAlias(h) != 0;
  e.target = tlv_admAlias(h);
  s.entries.push_back(e);
}

void addSections(ListState &s, HOI_DD *dd) {
  for (SSM_FD *fd = ssm_firstfd(dd); fd != nullptr; fd = ssm_nextfd(fd))
    for (SSM_PD *pd = ssm_firstpd(fd); pd != nullptr; pd = ssm_nextpd(pd))
      for (COM_LINK *list : {&pd->sects, &pd->rulers})
        for (SSM_SD *sd = ssm_first(list); sd != nullptr; sd = ssm_next(sd)) {
          if (s.entries.size() >= kMaxEntries) return;
          const std::string name = tdb::sectionReference(sd);
          if (name.empty()) continue;
          Entry e;
          e.name = name;
          TLV_ADM *h = com_gbid(name.c_str(), 0, nullptr);
          e.totSize = e.effSize = h != nullptr ? static_cast<long>(tlv_opt(h)) : 0;
          e.dialNo = dd->dialNo;
          s.entries.push_back(e);
        }
}

// Shell sort on the names in byte order, gaps halved from count / 2.
void sortByName(std::vector<Entry> &v) {
  const size_t n = v.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2)
    for (size_t i = gap; i < n; ++i)
      for (size_t j = i; j >= gap && std::strcmp(v[j - gap].name.c_str(), v[j].name.c_str()) > 0; j -= gap)
        std::swap(v[j - gap], v[j]);
}

ListState build(int mode) {
  ListState s;
  s.mode = mode;
  HOI_ROOT *root = hoi_cddr();
  const int current = root != nullptr && root->cur != nullptr ? root->cur->dialNo : 0;
  Entry env;
  env.name = kEnvironment;
  s.entries.push_back(env);
  if (TLV_LBID *list = tlv_lbid()) {
    for (COM_LINK *l = list->list.next; l != nullptr && l != &list->list; l = l->next)
      addNamed(s, reinterpret_cast<TLV_LBIDNODE *>(l)->h, current);
    com_free(list);
  }
  if (root != nullptr) {
    for (COM_LINK *l = root->ddList.next; l != nullptr && l != &root->ddList; l = l->next) {
      auto *dd = reinterpret_cast<HOI_DD *>(l);
      if (mode == 2 && current != 0 && dd->dialNo != current) continue;
      addSections(s, dd);
    }
  }
  sortByName(s.entries);
  size_t nameW = std::strlen(kEnvironment), connW = 14;
  for (const Entry &e : s.entries) {
    nameW = std::max(nameW, e.name.size());
    if (e.target != nullptr) connW = std::max(connW, nameOf(e.target).size());
  }
  s.nameWidth = static_cast<int>(nameW) + 2;
  s.connWidth = static_cast<int>(connW) + 2;
  return s;
}

std::string numbered(const std::string &name, int32_t number) {
  return number != 0 ? name + " [" + std::to_string(number) + "]" : name;
}

std::string sizes(const Entry &e) {
  char t[48];
  std::snprintf(t, sizeof t, "%8ld  %8ld  ", e.totSize, e.effSize);
  return t;
}

// The connection column of an alias ("" for a buffer that is no alias).
std::string connection(const Entry &e) {
  if (!e.isAlias) return {};
  if (refersByComment(e)) {
    int32_t number = 0;
    char *name = nullptr;
    if (tlv_admBufComment(e.buffer) == nullptr || com_gbid_unpackRef(nullptr, e.buffer, &number, &name) == 0 ||
        name == nullptr)
      return {};
    return std::string(name) + " [" + std::to_string(number) + "]";
  }
  if (e.target == nullptr) return "< no alias >";
  const std::string n = nameOf(e.target);
  const int32_t number = tlv_admBufNum(e.target);
  if (number != 0) return (n.empty() ? "?~NONE" : n) + " [" + std::to_string(number) + "]";
  return n.empty() ? "??" "?-NONE" : n;
}

std::string cut(std::string s, int width) {
  s.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return s;
}

int lbidsRedraw(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t u1, intptr_t, intptr_t) {
  const auto *s = reinterpret_cast<const ListState *>(u1);
  const int count = static_cast<int>(s->entries.size());
  for (int32_t line = std::max(first, 0); line <= last && line <= count; ++line) {
    if (line == 0) {
      std::string h(static_cast<size_t>(s->nameWidth + s->connWidth + 26), ' ');
      auto put = [&h](size_t at, const std::string &t) {
        if (h.size() < at + t.size()) h.resize(at + t.size(), ' ');
        h.replace(at, t.size(), t);
      };
      put(0, "Name");
      put(static_cast<size_t>(s->nameWidth + 1), "Connected to");
      put(static_cast<size_t>(s->nameWidth + s->connWidth + 4), "Tot size   Eff size  ");
      vth_geds(ls, 1, 0, 1, h.c_str(), static_cast<int32_t>(h.size()));
      continue;
    }
    const Entry &e = s->entries[static_cast<size_t>(line - 1)];
    const std::string name = cut(s->mode != 2 ? numbered(e.name, e.dialNo) : e.name, s->nameWidth);
    vth_puat(ls, 0, line - 1 == s->selected ? kHighlight : kNormal);
    vth_geds(ls, 1, line, 1, name.c_str(), static_cast<int32_t>(name.size()));
    vth_puat(ls, 0, kNormal);
    if (e.isAlias) {
      const std::string c = cut(connection(e), s->connWidth);
      vth_geds(ls, 1, line, s->nameWidth + 3, c.c_str(), static_cast<int32_t>(c.size()));
    } else {
      const std::string z = sizes(e);
      vth_geds(ls, 1, line, s->nameWidth + s->connWidth + 4, z.c_str(), static_cast<int32_t>(z.size()));
    }
  }
  return 0;
}

// The buffer an entry opens and the name it is shown under: by reference
// (48) or directly (17, 26).
TLV_ADM *toOpen(const Entry &e, bool byReference, std::string &name) {
  name = e.name;
  if (e.isAlias) {
    if (byReference && refersByComment(e))
      return com_gbidExt(e.name.c_str(), 0, e.dialNo, nullptr);
    name = nameOf(e.target);
    return e.target;
  }
  if (e.buffer != nullptr) return e.buffer;
  return com_gbid(e.name.c_str(), 0, nullptr);
}

// The buffer whose items an entry writes into a listing.
TLV_ADM *toWrite(const Entry &e) {
  if (e.isAlias) return e.target;
  if (e.buffer != nullptr) return e.buffer;
  return com_gbid(e.name.c_str(), 0, nullptr);
}

int listPrint(int keyValue, const ListState &s) {
  const std::string path = tdb::targetFile(keyValue, "File name", g_lastFile);
  FILE *out = tdb::openTarget(path);
  if (out == nullptr) return 0;
  for (const Entry &e : s.entries) {
    std::string line(static_cast<size_t>(s.nameWidth + 20), ' ');
    const std::string n = numbered(e.name, e.dialNo);
    line.replace(0, std::min(n.size(), line.size()), n.substr(0, line.size()));
    const std::string z = sizes(e);
    line.resize(std::max(line.size(), static_cast<size_t>(s.nameWidth + 2) + z.size()), ' ');
    line.replace(static_cast<size_t>(s.nameWidth + 2), z.size(), z);
    std::fprintf(out, "%s\n", line.c_str());
  }
  std::fputs("\n\n", out);
  for (const Entry &e : s.entries) {
    std::fputs("\n\n", out);
    std::fprintf(out, "%s :\n", numbered(e.name, e.dialNo).c_str());
    if (e.name == kEnvironment && e.buffer == nullptr) {
      tdb_sctlv(nullptr, "$", nullptr, nullptr, nullptr, nullptr, out);
    } else if (TLV_ADM *h = toWrite(e)) {
      tdb_sctlv(h, nullptr, nullptr, nullptr, nullptr, nullptr, out);
    }
  }
  tdb::closeTarget(out, path, keyValue == 1);
  return 0;
}

}  // namespace

extern "C" {

int tdb_lbids(int mode, int softKeys) {
  ListState s = build(mode);
  const int count = static_cast<int>(s.entries.size());
  const int width = s.nameWidth + s.connWidth + 30;
  char title[64];
  std::snprintf(title, sizeof title, "List of buffers (%d)", count);
  VTH_LS *ls = vth_opls(title, count + 1, width - 2, 0, 0, VTH_KIND_DEBUG, lbidsRedraw, reinterpret_cast<intptr_t>(&s),
                        0, 0);
  if (ls == nullptr) return 0;
  vth_puat(ls, 0, kNormal);
  vth_opwi(ls, 0, 0, 0, -1, -1, std::min(count + 6, tdb_screenRows() - 3), width);
  vth_bowi(ls, 1, 0, 0, 0);
  lbidsRedraw(ls, 0, count, 0, 0, reinterpret_cast<intptr_t>(&s), 0, 0);
  tdb::SoftKeys keys(ls, softKeys != 0 ? "DEB_SK.10>pb" : "DEB_SK.7>pb");
  int line = 1;
  for (int i = 0; i < count; ++i)
    if (!g_lastName.empty() && s.entries[static_cast<size_t>(i)].name == g_lastName) line = i + 1;
  int result = 0;
  for (bool stay = true; stay;) {
    s.selected = line - 1;
    const int nameEnd = s.nameWidth;
    vth_blat(ls, 0, line, 1, line, nameEnd, kHighlight);
    uint8_t type = 0, value = 0;
    tdb_waitBegin();
    const int c = vth_tkgchar(ls, TDB_KEYMASK, static_cast<int32_t>(listKeys().size()), listKeys().data(), nullptr,
                              &type, &value);
    tdb_waitEnd();
    s.selected = -1;
    vth_blat(ls, 0, line, 1, line, nameEnd, kNormal);
    if (c != 0) continue;
    const int v = value & 0x7F;
    int open = 0;  // 48 by reference, 17 directly
    if (type == 3) {
      int fn = v;
      if (v == 50 || v == 52) {
        int32_t row = 0, col = 0;
        vth_fifo(0, &row);
        vth_fifo(0, &col);
        line = std::clamp<int32_t>(row, 1, count);
        fn = 48;
      }
      if (fn == 48) open = 48;
      else if (fn == 24 || fn == 0) stay = false;
    } else if (type == 8) {
      switch (v) {
        case 1: line = std::max(line - 1, 1); break;
        case 2: line = std::min(line + 1, count); break;
        case 12: line = 1; break;
        case 13: line = count; break;
        case 17:
        case 26: open = 17; break;
        case 15:
          result = 1;
          stay = false;
          break;
        default: stay = false; break;
      }
    } else if (type == 28) {
      listPrint(v, s);
    } else {
      stay = false;
    }
    if (open == 0) continue;
    const Entry &e = s.entries[static_cast<size_t>(line - 1)];
    std::string name;
    TLV_ADM *h = toOpen(e, open == 48, name);
    keys.remove();
    int kt = 0, kv = 0, rc = 0;
    if (h != nullptr) rc = tdb_sctlv(h, nullptr, name.c_str(), nullptr, &kt, &kv, nullptr);
    else if (e.name == kEnvironment) rc = tdb_sctlv(nullptr, "$", nullptr, nullptr, &kt, &kv, nullptr);
    keys.attach();
    if (rc != 0) {
      result = rc;
      stay = false;
    }
  }
  if (line >= 1 && line <= count) g_lastName = s.entries[static_cast<size_t>(line - 1)].name;
  keys.remove();
  vth_clwi(ls);
  vth_clls(ls);
  return result;
}

}  // extern "C"
