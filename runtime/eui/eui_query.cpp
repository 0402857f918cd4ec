// Browse lists of the docbase: the names a filing query found shown as a
// list dialogue, and the walk through docbase, cabinet, drawer and folder
// with one list window per level side by side (veq/eui.h).
#include <cstring>
#include <string>
#include <vector>

#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"

namespace {

constexpr int kNameRoom = 12;

// The levels of the walk: the object bit of the query and the list's title.
struct Level {
  int bit;
  const char *title;
};
constexpr Level kLevels[] = {{0x80, "eu40"}, {0x100, "eu18"}, {0x200, "eu19"}, {0x400, "eu20"}};

std::string chosen(const KOZ_PB *pb) {
  const auto *id = reinterpret_cast<const char *>(pb->bytes + HOI_CF_ID);
  return std::string(id, strnlen(id, HOI_CF_ID_SIZE - 1)).substr(0, kNameRoom);
}

void setName(char *dest, const std::string &name) {
  std::memset(dest, 0, kNameRoom + 1);
  std::memcpy(dest, name.data(), std::min<size_t>(name.size(), kNameRoom));
}

// The list forms open in the browse dialogue, first level first.
class Lists {
 public:
  explicit Lists(KOZ_PB *pb) : pb_(pb) {}
  ~Lists() {
    while (!open_.empty()) back();
  }
  size_t depth() const { return open_.size(); }
  // Queries level n and shows its list right of the open ones: null, or
  // the message why nothing is listed.
  const char *show(size_t n) {
    const Level &lv = kLevels[n];
    if (const int r = eui_srhcall(6, lv.bit); r != 0) {
      const char *key = eui_srhkey(eui_srhrec()->kind, eui_srhrec()->status, lv.bit);
      return hoi_custom(key != nullptr ? key : "eu5");
    }
    int col = 1;
    for (SSM_FD *fd : open_) col += width(fd);
    hoi_pbput16(pb_, HOI_CUR_ROW, 1);
    hoi_pbput16(pb_, HOI_CUR_COL, static_cast<uint16_t>(col));
    if (const char *empty = eui_list(pb_, hoi_custom(lv.title)); empty != nullptr) return empty;
    HOI_DD *dd = hoi_cddr() != nullptr ? hoi_cddr()->cur : nullptr;
    open_.push_back(dd != nullptr ? static_cast<SSM_FD *>(dd->curForm) : nullptr);
    return nullptr;
  }
  // Closes the list of the deepest level.
  void back() {
    KOZ_PB *p = pb_;
    hoi_func(0x8003, 0x2000, &p);
    open_.pop_back();
  }

 private:
  // The width of a list window with its frame.
  static int width(SSM_FD *fd) {
    if (fd == nullptr) return 0;
    VTH_WINFO info{};
    if (fd->fwin != nullptr && vth_gtwi(fd->fwin, &info) == 1 && info.cols > 0) return info.cols;
    return fd->req_cols;
  }
  KOZ_PB *pb_;
  std::vector<SSM_FD *> open_;
};

void queryTell(KOZ_PB *pb, KOZ_PB *caller, const char *text) { eui_msg(text, pb, caller, "VEQ_SK", 31, 8); }

}  // namespace

extern "C" {

const char *eui_list(KOZ_PB *pb, const char *title) {
  if (pb == nullptr) return hoi_custom("eu3");
  std::vector<std::string> lines;
  if (!eui_lines(eui_answer(), &lines)) return hoi_custom("eu5");
  KOZ_PB *p = pb;
  const std::string t = title != nullptr ? title : "";
  hoi_sr(3, 0x80, &p, t.c_str(), 0xC714, static_cast<int>(t.size() + 1));
  hoi_pbput16(p, HOI_SEC_LEN, 0);
  hoi_pbput16(p, HOI_SEC_WIDTH, 0);
  if (const int rc = hoi_func(0x8002, 0x2000, &p); rc != 0) return hoi_custom("eu3");
  if (hoi_func(0x4007, 0x80000201u, &p) != 0) {
    hoi_func(0x8003, 0x2000, &p);
    return hoi_custom("eu3");
  }
  for (size_t i = 0; i < lines.size(); ++i)
    hoi_sr(16, i == 0 ? 0x80 : 1, &p, nullptr, nullptr, lines[i].c_str(), nullptr, nullptr, 0);  // its menu text
  hoi_func(0x205, 0x20001001u, &p);
  return nullptr;
}

int eui_query(KOZ_PB *pb, KOZ_PB *caller) {
  if (pb == nullptr) return 90;
  EUI_SRH *rec = eui_srhrec();
  Lists lists(pb);
  if (const char *msg = lists.show(0); msg != nullptr) {
    const std::string m = msg;
    queryTell(pb, caller, m.c_str());
    return 0;
  }
  char *const names[] = {rec->cname, rec->drname, rec->fname, rec->dname};
  for (;;) {
    KOZ_PB *p = pb;
    const int rc = hoi_func(0x204, 0, &p);
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (rc != 0) {
      if (kt == 3 && kv == 24) {  // back one level; from the docbase list out
        lists.back();
        if (lists.depth() == 0) return 0;
        continue;
      }
      if (kt == 8 && kv == 15) {
        if (eui_exit(pb) != 1) continue;
        if (caller != nullptr && caller != pb) {
          caller->bytes[HOI_KEY_TYPE] = pb->bytes[HOI_KEY_TYPE];
          caller->bytes[HOI_KEY_VAL] = pb->bytes[HOI_KEY_VAL];
        }
        return 3;
      }
      return rc;
    }
    const size_t level = lists.depth();  // 1 cabinets listed ... 4 documents
    setName(names[level - 1], chosen(pb));
    if (level == std::size(kLevels)) return 0;
    if (const char *msg = lists.show(level); msg != nullptr) {
      const std::string m = msg;
      queryTell(pb, caller, m.c_str());  // nothing below: the level stays
    }
  }
}

}  // extern "C"
