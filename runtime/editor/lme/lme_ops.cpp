// List sections: start-up, creating, deleting, the window size, drawing and
// sending lists in (veq/lme.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/com_lstx.h"
#include "veq/env.h"
#include "veq/hoi_cust.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_sipb.h"
#include "veq/bind_tlv.h"
#include "veq/com_lstx.h"
#include "lme_int.h"

LME_CUR *lme_cur = nullptr;

namespace {

constexpr uint16_t kListType = 0xB463, kDir = 0xC704, kTitle = 0xC714, kListText = 0xC726, kOpsEntries = 0xD410;
constexpr int kOpsGuid = 1;  // status-line indicator "_guid"

int g_displaying = 0;  // a display under way

std::string text(const uint8_t *p, size_t room) {
  return std::string(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), room));
}

// The unnamed text item of a type in db.
bool unnamedText(TLV_ADM *db, uint16_t type, std::string *out) {
  if (db == nullptr) return false;
  const TLV_ITEMREF *r = tlv_sitem(db, type, nullptr);
  if (r == nullptr || r->value == nullptr) return false;
  *out = text(r->value, static_cast<size_t>(r->item + tlv_length(r->item) - r->value));
  return true;
}

char *dupText(const std::string &t) {
  char *p = static_cast<char *>(std::malloc(t.size() + 1));
  if (p != nullptr) std::memcpy(p, t.c_str(), t.size() + 1);
  return p;
}

bool onPage(const SSM_SD *sd) { return sd != nullptr && sd->pd != nullptr && sd->pd->fd != nullptr; }

VTH_LS *opsListWin(SSM_SD *sd) { return onPage(sd) ? sd->pd->fd->lwin : nullptr; }

int opsPrimaryLines() {
  VTH_GLOB *g = vth_glob();
  return g != nullptr && g->primary != nullptr ? g->primary->lastLine - 3 : 24;
}

// An entry's or heading's line: label at lc, main text at mc, blanks to W,
// guidance behind W while "_guid" is on.
std::string opsLineOf(const LmeItem &it, int lc, int mc, int w, bool guid, int m) {
  std::string line;
  auto put = [&](int col, const std::string &t) {
    if (static_cast<int>(line.size()) < col) line.resize(static_cast<size_t>(col), ' ');
    line += t;
  };
  put(lc, lme_fieldOr(it, "al").substr(0, 1000));
  put(mc, lme_fieldOr(it, "mn").substr(0, 1000));
  if (static_cast<int>(line.size()) < w) line.resize(static_cast<size_t>(w), ' ');
  std::string gu;
  if (guid && lme_field(it, "gu", &gu)) put(w + 1, gu.substr(0, 1000));
  if (m > 0 && static_cast<int>(line.size()) > m) line.resize(static_cast<size_t>(m));
  return line;
}

// The first text of an input line's items: its template.
std::string templateOf(const LmeItem &it) {
  for (const LmeItem &f : lme_inner(it.data(), it.size())) {
    const uint8_t dt = f[0] & 0x07;
    if ((dt != 6 && dt != 7) || (f[0] & 0x10) != 0) continue;
    size_t v = 4;
    if ((f[0] & 0x08) != 0) v = 4 + strnlen(reinterpret_cast<const char *>(f.data() + 4), f.size() - 4) + 1;
    if (v >= f.size()) return {};
    return text(f.data() + v, f.size() - v);
  }
  return {};
}

// Sets the page's fixed rows: flags follow success.
void fixRows(SSM_SD *sd, LME_SR *sr, int top, int bottom) {
  if (!onPage(sd)) return;
  if (ssm_bord(sd, top, bottom) == 1) {
    if (top == 0 && bottom == 0) sr->flags &= static_cast<uint16_t>(~LME_FIXROWS);
    else sr->flags |= LME_FIXROWS;
  }
}

void freeRecord(SSM_SD *sd) {
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr) return;
  delete sr->list;
  std::free(sr->obj_dir);
  std::free(sr->title);
  std::free(sr->free_text);
  if (sr->keys != nullptr) skh_qdel(sr->keys);
  std::free(sr);
  sd->editor_data = nullptr;
}

// Resizes the section's height to rows and its width to cols.
void resize(SSM_SD *sd, int rows, int cols) {
  if (!onPage(sd)) {
    sd->rows = static_cast<uint16_t>(std::clamp(rows, 0, 32767));
    sd->cols = static_cast<uint16_t>(std::clamp(cols, 0, 32767));
    return;
  }
  if (rows != sd->rows) ssm_szh(sd, static_cast<int16_t>(std::clamp(rows - sd->rows, -32767, 32767)), -1);
  if (cols != sd->cols) {
    const uint8_t exp = sd->exp;
    sd->exp = 1;
    ssm_szw(sd, static_cast<int16_t>(std::clamp(cols - sd->cols, -32767, 32767)));
    sd->exp = exp;
  }
}

}  // namespace

extern "C" {

int lme_init(void) {
  if (lme_cur != nullptr) return 0;
  auto *c = new (std::nothrow) LME_CUR{};
  if (c == nullptr) return 51;
  c->cur = -1;
  c->last_char = -1;
  const char *k = hoi_custom("lm4");
  if (k != nullptr && k[0] != '\0' && k[0] != ' ') c->keys_name = dupText(k);
  const char *v = hoi_custom("lm8");
  c->help_ends = v != nullptr ? std::atoi(v) : 0;
  v = hoi_custom("lm9");
  c->no_auto = v != nullptr ? std::atoi(v) : 0;
  v = hoi_custom("lm10");
  c->fill_char = v != nullptr && std::strlen(v) == 1 ? v[0] : ' ';
  lme_cur = c;
  return 0;
}

int lme_kill(void) {
  if (lme_cur == nullptr) return 0;
  std::free(lme_cur->keys_name);
  delete lme_cur;
  lme_cur = nullptr;
  return 0;
}

int lme_open(void) { return 0; }
int lme_close(void) { return 0; }
int lme_deatt(SSM_SD *, TLV_ADM *) { return 0; }

int lme_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *objDir) {
  if (sd == nullptr || pb == nullptr) return 27;
  if (lme_cur == nullptr && lme_init() != 0) return 51;
  lme_cur->sect = sd;
  lme_cur->pb = pb;
  lme_cur->data = db;
  if (sd->editor_data != nullptr) freeRecord(sd);
  auto *sr = static_cast<LME_SR *>(std::calloc(1, sizeof(LME_SR)));
  if (sr == nullptr) return 51;
  sr->list = new (std::nothrow) LME_LIST{};
  if (sr->list == nullptr) {
    std::free(sr);
    return 51;
  }
  sd->editor_data = sr;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & 0x20000000u) != 0 && onPage(sd)) {
    sr->win_rows = sd->pd->fd->req_lines;
    sr->win_cols = sd->pd->fd->req_cols;
  }
  sd->place = SSM_BODY;
  pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  sd->rows = 0;
  sd->cols = 1;
  sd->max_rows = 0x7FFF;
  sd->exp = 1;
  sr->layout[LME_LAY_M] = 1;
  std::string t;
  if (unnamedText(db, kTitle, &t)) {
    t = t.substr(0, 1000);
    sr->title = dupText(t);
    sr->title_w = static_cast<uint16_t>(t.size() + 2);
    sd->cols = std::max<uint16_t>(sd->cols, sr->title_w);
  }
  if (onPage(sd) && sd->pd->fd->title != nullptr) {
    const auto w = static_cast<uint16_t>(std::min<size_t>(std::strlen(sd->pd->fd->title), 1000) + 2);
    sd->cols = std::max(sd->cols, w);
    sr->title_w = w;
  }
  sr->flags |= LME_GUIDCHK;
  if ((sub & 0x80000000u) != 0) {
    hoi_pbput32(pb, HOI_SUB_FUN, sub & ~0x80000000u);
    if (db != nullptr) tlv_wall(db, 0, nullptr);
    return 0;
  }
  std::string dir;
  if (unnamedText(db, kDir, &dir) && !dir.empty()) {
    dir.resize(dir.size() + 260);  // room for the normalised path
    com_clpath(dir.data());
    dir.resize(std::strlen(dir.c_str()));
  } else if (objDir != nullptr && objDir[0] != '\0') {
    dir = objDir;
  } else {
    freeRecord(sd);
    return 47;
  }
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(1024, &buf) != 0 || buf == nullptr) {
    freeRecord(sd);
    return 51;
  }
  int32_t *st = nullptr;
  int rc = fih_Read(&st, 'M', sd->name, dir.c_str(), &buf);
  if (rc != 0) {
    if ((rc == 20 || rc == 30) && st != nullptr) hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(st[1]));
  } else {
    int16_t cells = 0;
    fih_BufSize(&buf, &cells);
    const size_t room = static_cast<size_t>(std::max<int>(cells, 0)) * 16;
    const uint16_t len = room >= 4 ? static_cast<uint16_t>(buf[2] << 8 | buf[3]) : 0;
    if (room < 4 || (buf[0] << 8 | buf[1]) != kListType || len < 4 || len > room) {
      rc = 27;
    } else {
      for (const LmeItem &it : lme_inner(buf, len)) {
        // Heading and footing lines may stand in the object beside "m".
        const uint16_t t = lme_type(it);
        if (t == 0xD468 || t == 0xD466 || t == 0xD474 || t == 0xD462) sr->list->heads.push_back(it);
        if (lme_type(it) != TLV_NAMEDCONS || !lme_named(it, "m")) continue;
        sr->list->ents = lme_inner(it.data(), it.size());
      }
      sr->obj_dir = dupText(dir);
    }
  }
  fih_BufFree(&buf);
  if (rc != 0) {
    freeRecord(sd);
    return rc;
  }
  lme_cmpsiz(sr->layout);
  sd->rows = static_cast<uint16_t>(std::min(sr->head_rows + sr->foot_rows + sr->layout[LME_LAY_N], 32767));
  sd->cols = static_cast<uint16_t>(std::min(sd->cols + sr->layout[LME_LAY_M], 32767));
  if (db != nullptr) tlv_wall(db, 0, nullptr);
  return 0;
}

int lme_oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *sd) {
  if (lme_cur == nullptr && lme_init() != 0) return 51;
  lme_cur->sect = sd;
  return lme_record(sd) != nullptr ? 0 : 27;
}

int lme_delete(SSM_SD *sd) {
  if (sd != nullptr) freeRecord(sd);
  if (lme_cur != nullptr && lme_cur->sect == sd) lme_cur->sect = nullptr;
  return 0;
}

int lme_dnwind(int16_t *lay) {
  SSM_SD *sd = lme_cur != nullptr ? lme_cur->sect : nullptr;
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr || lay == nullptr) return 27;
  if (sr->title != nullptr && onPage(sd)) ssm_wtitle(sd->pd->fd, sr->title);
  if (sr->better != 0 && sr->free_text == nullptr) {
    sr->free_text = static_cast<char *>(std::calloc(static_cast<size_t>(sr->inp_width) + 1, 1));
    if (sr->free_text == nullptr) return 51;
  }
  const int lines = sr->win_rows != 0 ? sr->win_rows : std::min(sd->rows + 2, opsPrimaryLines());
  int cols;
  if (slh_switch(SLH_QUERY, kOpsGuid) == 1) {
    cols = std::max<int>(sr->win_cols, static_cast<uint16_t>(lay[LME_LAY_M] + 2));
    sr->flags |= LME_GUIDW;
  } else {
    cols = sr->win_cols != 0 ? sr->win_cols : std::max<int>(lay[LME_LAY_T], sr->inp_width + sr->inp_col) + 2;
    sr->flags &= static_cast<uint16_t>(~LME_GUIDW);
  }
  if (sd->state == SSM_NOTSHOWN && onPage(sd))
    ssm_ewsize(sd, static_cast<uint16_t>(std::max(lines, 1)), static_cast<uint16_t>(std::clamp(cols, 1, 0xFFFE)));
  std::memcpy(sr->layout, lay, sizeof sr->layout);
  return 0;
}

int lme_wline(int row, const char *t, int length) {
  SSM_SD *sd = lme_cur != nullptr ? lme_cur->sect : nullptr;
  if (sd == nullptr || t == nullptr || length <= 0) return 0;
  return ssm_geds(sd, row, 0, t, static_cast<uint16_t>(std::min(length, 0xFFFF)));
}

int lme_displ(SSM_SD *sd, int first, int count) {
  LME_SR *sr = lme_record(sd);
  if (g_displaying != 0 || sr == nullptr || lme_cur == nullptr) return 0;
  if (sr->list->ents.empty() && sr->list->heads.empty()) return 0;
  SSM_SD *saved = lme_cur->sect;
  g_displaying = 1;
  lme_cur->sect = sd;
  int rc = 0;
  int16_t lay[LME_LAY_SIZE];
  do {
    if ((rc = lme_cmpsiz(lay)) != 0) break;
    if (lay[LME_LAY_N] == 0) {
      rc = 20;
      break;
    }
    if ((rc = lme_dnwind(lay)) != 0) break;
    const bool guid = slh_switch(SLH_QUERY, kOpsGuid) == 1;
    const int m = lay[LME_LAY_M];
    int row = 0;
    bool inputDrawn = false, footing = false;
    for (const LmeItem &it : sr->list->heads) {
      const uint16_t t = lme_type(it);
      if (!footing && (t == 0xD466 || t == 0xD462)) {
        footing = true;
        row = sd->rows - sr->foot_rows;
      }
      std::string line;
      bool draw = false;
      if (t == 0xD468 || t == 0xD466) {
        line = opsLineOf(it, lay[1], lay[LME_LAY_MW + 1], lay[LME_LAY_W], guid, m);
        draw = true;
      } else if ((t == 0xD474 || t == 0xD462) && !inputDrawn) {
        inputDrawn = true;
        const std::string tp = templateOf(it);
        const size_t at = tp.find("&INP;");
        line = at == std::string::npos ? tp : tp.substr(0, at) + std::string(sr->inp_width, ' ') + tp.substr(at + 5);
        draw = true;
      }
      if (draw && row >= first && row < first + count) lme_wline(row, line.c_str(), static_cast<int>(line.size()));
      ++row;
    }
    // The input field of its own row behind the headings (VEQ_BETTERLIST)
    // or inside an input line, with what was typed.
    if (sr->better != 0 && sr->inp_kind == 1 && sr->inp_row >= first && sr->inp_row < first + count) lme_drawInput(sr);
    VTH_LS *ls = opsListWin(sd);
    if (ls != nullptr && (sr->lb_state == 2 || (sr->lb_state == 1 && (sr->flags & LME_REFILL) != 0))) {
      vth_adlb(1, ls, nullptr, 0);
      if (sr->lb_state == 1) vth_rmlb(0, ls);
      for (LmeItem &it : sr->list->ents) {
        if (!lme_isCons(it)) {
          vth_adlb(3, ls, "", 0);
          continue;
        }
        const int k = it[1] & 0x07;
        std::string al, mn;
        if (!lme_field(it, "al", &al) && !lme_field(it, "mn", &mn)) it[1] |= LME_NOTEXT;
        const std::string line = opsLineOf(it, lay[2 * k + 1], lay[LME_LAY_MW + 2 * k + 1], lay[LME_LAY_W],
                                         guid && lay[LME_LAY_GW] != 0, m);
        uint32_t code = 3;
        if ((sr->flags & LME_FREE) == 0) {
          if (sr->multi == 0 ? (it[1] & (LME_SEL | LME_MARK)) != 0 : (it[1] & LME_SEL) != 0) code = 0x103;
          else if (sr->multi != 0 && (it[1] & LME_MARK) != 0) code = 0x303;
        }
        vth_adlb(code, ls, line.c_str(), 0);
      }
      vth_adlb(2, ls, nullptr, 0);
    }
  } while (false);
  lme_cur->sect = saved;
  g_displaying = 0;
  return rc;
}

int lme_anum(void) {
  SSM_SD *sd = lme_cur != nullptr ? lme_cur->sect : nullptr;
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr) return 27;
  try {
    int n = 0;
    for (LmeItem &it : sr->list->ents) {
      ++n;
      if (!lme_isCons(it)) continue;
      const std::string num = std::to_string(n);
      std::string al;
      if (lme_field(it, "al", &al) && al == num) continue;
      std::vector<LmeItem> inner = lme_inner(it.data(), it.size());
      std::vector<LmeItem> kept{lme_mktext("al", num)};
      for (LmeItem &f : inner) {
        if (lme_named(f, "al")) continue;
        kept.push_back(std::move(f));
      }
      LmeItem made = lme_mkcons(lme_type(it), kept);
      if (made.empty()) return 51;
      it = std::move(made);
    }
  } catch (...) {
    return 51;
  }
  sr->flags |= LME_REFILL;
  int16_t lay[LME_LAY_SIZE];
  if (const int rc = lme_cmpsiz(lay); rc != 0) return rc;
  resize(sd, sd->rows, lay[LME_LAY_M] + 1);
  std::memcpy(sr->layout, lay, sizeof lay);
  return 0;
}

int lme_send(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  if (lme_cur == nullptr && lme_init() != 0) return 51;
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr || pb == nullptr) return 27;
  lme_cur->sect = sd;
  lme_cur->pb = pb;
  lme_cur->data = db;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & (0x1u | 0x4u | 0x10000000u | 0x20000000u | 0x40000000u)) == 0) return 90;
  if ((sub & 0x5u) != 0) {
    // The source first: nothing changes without one.
    std::string listText;
    const bool isText = (sub & 0x08000000u) != 0;
    const TLV_ITEMREF *src = nullptr;
    if (isText) {
      if (!unnamedText(db, kListText, &listText)) return 95;
    } else {
      src = db != nullptr ? tlv_sitem(db, kOpsEntries, nullptr) : nullptr;
      if (src == nullptr) return 95;
    }
    std::vector<LmeItem> newHeads, newEnts;
    if (isText) {
      TLV_ADM *heads = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
      TLV_ADM *items = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
      int rc = heads != nullptr && items != nullptr ? 0 : 51;
      char sep[20] = {};
      if (rc == 0) rc = com_ulist(nullptr, listText.c_str(), heads, items, sep, sizeof sep);
      if (rc == 0 || rc == 1) {
        newHeads = lme_fromTlv(heads);
        newEnts = lme_fromTlv(items);
        std::snprintf(sr->start_tag, sizeof sr->start_tag, "%s", sep);
        rc = 0;
      }
      if (heads != nullptr) tlv_close(heads);
      if (items != nullptr) tlv_close(items);
      if (rc != 0) return rc;
    } else {
      for (const TLV_ITEMREF *r = tlv_sstart(db); r != nullptr; r = tlv_snext(db)) {
        if (tlv_typeGet(r->item) != kOpsEntries) continue;
        const size_t room = static_cast<size_t>(db->end - r->item);
        for (LmeItem &it : lme_inner(r->item, room)) {
          it[1] = 0;
          newEnts.push_back(std::move(it));
        }
      }
    }
    if ((sub & 0x4u) != 0) {
      const int old = static_cast<int>(sr->list->ents.size());
      sr->list->ents.clear();
      sr->list->heads.clear();
      std::memset(sr->layout, 0, sizeof sr->layout);
      fixRows(sd, sr, 0, 0);
      if (onPage(sd) && old > 0) ssm_szh(sd, static_cast<int16_t>(-std::min(old, 32767)), -1);
      sr->flags |= LME_REFILL;
    }
    try {
      for (LmeItem &h : newHeads) sr->list->heads.push_back(std::move(h));
      for (LmeItem &e : newEnts) sr->list->ents.push_back(std::move(e));
    } catch (...) {
      return 51;
    }
    sr->flags |= LME_REFILL;
    if (db != nullptr) tlv_wall(db, 0, nullptr);
    int16_t lay[LME_LAY_SIZE];
    if (const int rc = lme_cmpsiz(lay); rc != 0) return rc;
    resize(sd, sr->head_rows + sr->foot_rows + lay[LME_LAY_N], lay[LME_LAY_M] + 1);
    std::memcpy(sr->layout, lay, sizeof lay);
    fixRows(sd, sr, sr->head_rows, sr->foot_rows);
  }
  if ((sub & 0x30000000u) != 0)
    if (const int rc = lme_sort(sub); rc != 0) return rc;
  if ((sub & 0x40000000u) != 0) return lme_anum();
  return 0;
}

int lme_count(SSM_SD *sd) {
  LME_SR *sr = lme_record(sd);
  return sr != nullptr ? static_cast<int>(sr->list->ents.size()) : 0;
}

int lme_state(SSM_SD *sd, int i) {
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr || i < 0 || i >= static_cast<int>(sr->list->ents.size())) return -1;
  const LmeItem &it = sr->list->ents[static_cast<size_t>(i)];
  return it.size() > 1 ? it[1] : -1;
}

int lme_text(SSM_SD *sd, int i, const char *name, char *out, int size) {
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr || name == nullptr || i < 0 || i >= static_cast<int>(sr->list->ents.size())) return -1;
  std::string t;
  if (!lme_field(sr->list->ents[static_cast<size_t>(i)], name, &t)) return -1;
  if (out != nullptr && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", t.c_str());
  return static_cast<int>(t.size());
}

namespace {
int pdedNone(SSM_SD *, TLV_ADM *) { return 0; }
int ptunitNone(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return 0; }
}  // namespace

const SSM_EOPS lme_ftab = {lme_init,   lme_kill,    lme_open,   lme_close, lme_newsec,
                           lme_deatt,  lme_oldsec,  lme_displ,  lme_receiv, lme_send,
                           lme_delete, pdedNone,    pdedNone,   ptunitNone, pdedNone};

}  // extern "C"
