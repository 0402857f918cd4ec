// List sections: the input, selection, type-ahead and the hand-back of the
// chosen entries (veq/lme.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hth.h"
#include "veq/mlh_msg.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_sipb.h"
#include "veq/bind_tlv.h"
#include "veq/com_lstx.h"
#include "lme_int.h"

namespace {

constexpr int kInpGuid = 1;  // status-line indicator "_guid"
constexpr uint32_t kOnlyHandBack = 0x1, kMulti = 0x2, kFreeAllowed = 0x4, kStyle10 = 0x8, kWholeList = 0x08000000u;
constexpr uint16_t kEntries = 0xD410, kEntry = 0xD400;

// The type-8 keys a list input takes.
const uint8_t kFkt[] = {1, 2, 3, 4, 5, 23, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 20, 21, 22, 24, 26, 28};

LME_SR *rec() { return lme_cur != nullptr ? lme_record(lme_cur->sect) : nullptr; }
uint32_t subFun() { return hoi_pbu32(lme_cur->pb, HOI_SUB_FUN); }
bool shown(const SSM_SD *sd) { return sd != nullptr && sd->state == SSM_SHOWN && sd->pd != nullptr; }
VTH_LS *listWin(SSM_SD *sd) { return sd != nullptr && sd->pd != nullptr ? sd->pd->fd->lwin : nullptr; }
int primaryLines() {
  VTH_GLOB *g = vth_glob();
  return g != nullptr && g->primary != nullptr ? g->primary->lastLine - 3 : 24;
}

std::vector<LmeItem> &ents() { return rec()->list->ents; }
bool valid(int i) { return i >= 0 && i < static_cast<int>(ents().size()) && lme_isCons(ents()[static_cast<size_t>(i)]); }
uint8_t &state(int i) { return ents()[static_cast<size_t>(i)][1]; }

void putCfId(const std::string &v) {
  char *id = reinterpret_cast<char *>(lme_cur->pb->bytes + HOI_CF_ID);
  std::memset(id, 0, HOI_CF_ID_SIZE);
  std::memcpy(id, v.data(), std::min<size_t>(v.size(), HOI_CF_ID_SIZE - 1));
}

std::string cfId() {
  const auto *id = reinterpret_cast<const char *>(lme_cur->pb->bytes + HOI_CF_ID);
  return std::string(id, strnlen(id, HOI_CF_ID_SIZE - 1));
}

void resizeWindow(LME_SR *sr, bool guid) {
  SSM_SD *sd = lme_cur->sect;
  if (sd->pd == nullptr) return;
  const int lines = sr->win_rows != 0 ? sr->win_rows : std::min(sd->rows + 2, primaryLines());
  int cols;
  if (guid) cols = std::max<int>(sr->win_cols, static_cast<uint16_t>(sr->layout[LME_LAY_M] + 2));
  else cols = sr->win_cols != 0 ? sr->win_cols : std::max<int>(sr->layout[LME_LAY_T], sr->inp_col + sr->inp_width) + 2;
  ssm_ewsize(sd, static_cast<uint16_t>(std::max(lines, 1)), static_cast<uint16_t>(std::clamp(cols, 1, 0xFFFE)));
}

}  // namespace

extern "C" {

int lme_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  if (lme_cur == nullptr && lme_init() != 0) return 51;
  LME_SR *sr = lme_record(sd);
  if (sr == nullptr || pb == nullptr) return 27;
  lme_cur->sect = sd;
  lme_cur->pb = pb;
  lme_cur->data = db;
  bool skipInput = false;
  char *ownText = nullptr;
  std::string freech;
  if (sr->freech == 1) {
    HOI_ROOT *root = hoi_cddr();
    const TLV_ITEMREF *r = root != nullptr && root->curr != nullptr ? tlv_sitem(root->curr, TLV_TEXT, "!freech") : nullptr;
    if (r != nullptr && r->value != nullptr && r->value[0] != 0) {
      freech.assign(reinterpret_cast<const char *>(r->value),
                    strnlen(reinterpret_cast<const char *>(r->value), static_cast<size_t>(r->item + tlv_length(r->item) - r->value)));
      sr->flags |= LME_FREE;
      ownText = sr->free_text;
      sr->free_text = freech.data();
      skipInput = true;
    }
    sr->freech = 0;
  }
  if (!skipInput && (hoi_pbu32(pb, HOI_SUB_FUN) & kOnlyHandBack) == 0) {
    // Each input begins with an empty input field, out of free-text state.
    if (sr->free_text != nullptr) sr->free_text[0] = 0;
    sr->flags &= static_cast<uint16_t>(~LME_FREE);
  }
  int rc = lme_rinit();
  if (rc == 0) {
    hoi_pbput32(pb, HOI_RC, 0);
    const uint32_t sub = subFun();
    if ((sub & kOnlyHandBack) != 0) {
      rc = lme_remem();
    } else if ((sd->sd_flags2 & SSM_SDF2_NOINPUT) != 0) {
      rc = 11;
      hoi_pbput32(pb, HOI_RC, 11);
    } else {
      if (!skipInput) rc = lme_reinp();
      if (rc == 0) {
        rc = lme_remem();
      } else if (rc == 3) {
        lme_remem();
        hoi_pbput32(pb, HOI_RC, 3);
      }
      if (rc == 0 && (sub & kFreeAllowed) != 0 && (sr->flags & LME_FREE) != 0) {
        pb->bytes[HOI_KEY_TYPE] = 8;
        pb->bytes[HOI_KEY_VAL] = 5;
        rc = 1;
      }
    }
  }
  if (skipInput) sr->free_text = ownText;
  lme_reend();
  return rc;
}

int lme_rinit(void) {
  LME_SR *sr = rec();
  if (sr == nullptr) return 27;
  SSM_SD *sd = lme_cur->sect;
  KOZ_PB *pb = lme_cur->pb;
  uint32_t sub = subFun();
  bool markFromId = false;
  if ((sub & kFreeAllowed) != 0) {
    sub &= ~kMulti;
    hoi_pbput32(pb, HOI_SUB_FUN, sub);
    if ((sr->flags & LME_FREE) != 0) markFromId = true;
    if (sr->better == 0 && sr->keys == nullptr && lme_cur->keys_name != nullptr) {
      // The list's soft keys (set 3 of the "lm4" object, push buttons) for
      // the section's form, kept until the section goes.
      const std::string set = std::string(lme_cur->keys_name) + ".3>pb";
      HOI_ROOT *root = hoi_cddr();
      HOI_DD *dd = root != nullptr ? root->cur : nullptr;
      const SSM_FD *fd = sd->pd != nullptr ? sd->pd->fd : nullptr;
      skh_gact(nullptr, fd != nullptr ? fd->form_no : 0, 0, dd != nullptr ? dd->dialNo : 0,
               dd != nullptr && dd->dirPath != nullptr ? dd->dirPath : "", set.c_str(), &sr->keys);
    }
  }
  if (hoi_pbu32(pb, HOI_RC) == 2) markFromId = true;
  hoi_pbput32(pb, HOI_RC, 0);
  if (shown(sd) && (sr->flags & LME_REFILL) != 0)
    if (const int rc = lme_displ(sd, 0, sd->rows); rc != 0) return rc;
  sr->flags &= static_cast<uint16_t>(~LME_REFILL);
  lme_cur->cur = -1;
  lme_guid();
  if ((sr->flags & LME_FIXROWS) == 0 && sd->pd != nullptr && ssm_bord(sd, sr->head_rows, sr->foot_rows) == 1)
    sr->flags |= LME_FIXROWS;
  const int n = static_cast<int>(ents().size());
  if ((sub & kMulti) == 0)
    for (int i = 0; i < n; ++i)
      if (valid(i)) state(i) &= static_cast<uint8_t>(~LME_SEL);
  const std::string id = cfId();
  if (markFromId && !id.empty()) {
    // The entry whose text is cf_id, compared as typed text.
    std::string keep;
    if (sr->free_text != nullptr) keep = sr->free_text;
    std::string probe = id;
    char *own = sr->free_text;
    sr->free_text = probe.data();
    const int found = lme_sfirst(1, id.c_str());
    sr->free_text = own;
    if (found >= 0) {
      for (int i = 0; i < n; ++i)
        if (valid(i) && (state(i) & LME_MARK) != 0) {
          lme_cur->cur = i;
          lme_marker();
        }
      lme_cur->cur = found;
      lme_marker();
    }
  }
  lme_cur->cur = -1;
  for (int i = 0; i < n && lme_cur->cur < 0; ++i)
    if (valid(i) && (state(i) & LME_MARK) != 0) lme_cur->cur = i;
  if (lme_cur->cur < 0) {
    for (int i = 0; i < n; ++i)
      if (valid(i)) {
        lme_cur->cur = i;
        lme_marker();
        break;
      }
  }
  if (lme_cur->cur >= 0 && sd->pd != nullptr) ssm_viwi(sd, sr->head_rows + lme_cur->cur, 0, 3);
  return 0;
}

int lme_reinp(void) {
  LME_SR *sr = rec();
  if (sr == nullptr) return 27;
  SSM_SD *sd = lme_cur->sect;
  KOZ_PB *pb = lme_cur->pb;
  const uint32_t sub = subFun();
  const int mode = (sub & kMulti) == 0 ? 0 : ((sub & kStyle10) != 0 ? 10 : 2);
  const int32_t noAuto = mode == 0 ? lme_cur->no_auto : 0;
  sr->multi = (mode & 2) != 0 ? 1 : 0;
  if (sr->lb_state == 0 && sd->pd != nullptr) {
    if (const int rc = ssm_edispl(sd); rc != 0 && rc != 1) return rc;
    if (const int rc = lme_dnwind(sr->layout); rc != 0) return rc;
    if ((sr->flags & LME_FIXROWS) == 0 && ssm_bord(sd, sr->head_rows, sr->foot_rows) == 1) sr->flags |= LME_FIXROWS;
    // The list box leaves the heading and footing rows of the window free.
    if (VTH_LS *ls = listWin(sd); ls != nullptr) {
      ls->headerRows = sr->head_rows;
      ls->footerRows = sr->foot_rows;
    }
    // The window handler takes multiple selection from bit 0x4 of its style.
    const uint32_t style = static_cast<uint32_t>(mode) | ((mode & 2) != 0 ? 4u : 0u);
    if (const int rc = ssm_oplb(style, sd); rc != 0) {
      sr->flags |= LME_FREE;
      return rc;
    }
    // The list box leaves the fixed heading and footing rows free.
    if (ssm_bord(sd, sr->head_rows, sr->foot_rows) == 1) sr->flags |= LME_FIXROWS;
    sr->lb_state = 2;
    lme_displ(sd, 0, sd->rows);
    if (sr->better != 0) lme_drawInput(sr);
    sr->lb_state = 1;
    sd->state = SSM_SHOWN;
    // The marker of the current entry in the freshly filled list.
    if (lme_cur->cur >= 0 && sr->multi == 0 && listWin(sd) != nullptr)
      vth_adlb(4, listWin(sd), nullptr, lme_cur->cur + 1);
  }
  const auto functionKeys = [sd] {
    if (TLV_ADM *set = tlv_open(nullptr, 64, 0, nullptr, 0, nullptr); set != nullptr) {
      tlv_wnid(set, 0xC408, sizeof kFkt, kFkt);
      ssm_xfkt(sd, set, 0, 8);
      tlv_close(set);
    }
  };
  functionKeys();
  if (sr->better != 0 && sr->lb_state == 1) lme_drawInput(sr);
  int result = 0;
  uint8_t kt = 0, kv = 0;
  for (bool done = false; !done;) {
    const int typedLen = sr->better != 0 ? static_cast<int>(lme_typed().size()) : 0;
    if (sd->pd != nullptr) ssm_abwi(sd, sr->inp_row, sr->inp_col + typedLen);
    kt = 0;
    kv = 0;
    const int ch = ssm_kgchar(sd, -225, 0, nullptr, nullptr, &kt, &kv);
    if ((ch & 0xFF) != 0) {
      lme_nchar(ch & 0xFF);
      continue;
    }
    kv &= 0x7F;
    done = true;
    if (kt == 8) {
      switch (kv) {
        case 5: case 17: case 26: lme_select(1); break;
        case 8:
          if (lme_cur->help_ends == 0) {
            // The help lines; the input goes on whatever key left them.
            uint8_t ht = 0, hv = 0;
            hth_dmlin(nullptr, &ht, &hv);
            functionKeys();
            done = false;
          }
          break;
        case 15: result = 3; break;
        case 23:
          if ((mode & 2) != 0) lme_slall();
          done = false;
          break;
        case 24:
          lme_select(8);
          kv = mode != 0 ? 5 : 17;
          break;
        case 28: {
          char model[600];
          HOI_ROOT *root = hoi_cddr();
          const char *dir = root != nullptr && root->cur != nullptr && root->cur->dirPath != nullptr ? root->cur->dirPath : "";
          std::snprintf(model, sizeof model, "%s.FREECH", dir);
          int t = 0, v = 0;
          if (skh_model('m', model, &t, &v) == 0) {
            kt = static_cast<uint8_t>(t);
            kv = static_cast<uint8_t>(v & 0x7F);
          }
          sr->freech = 1;
          result = 3;
          break;
        }
        default: done = false; break;
      }
    } else if (kt == 3) {
      switch (kv) {
        case 24: result = 3; break;
        case 16: lme_guid(); done = false; break;
        case 5:
          if (sr->better != 0) lme_bsp();
          done = false;
          break;
        case 0: result = 41; break;
        default: done = false; break;
      }
    } else if (kt == 25 || kt == 26 || kt == 30) {
      lme_select(1);
    } else if (kt == 23 || kt == 27 || kt == 28) {
      if (noAuto == 0) lme_select(2);
    } else {
      result = 3;
    }
  }
  if (result != 0) {
    HOI_ROOT *root = hoi_cddr();
    if (root != nullptr && root->curr != nullptr) tlv_witem(root->curr, TLV_TEXT, "!keybuf", 1, "");
  }
  pb->bytes[HOI_KEY_TYPE] = kt;
  pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(kv & 0x7F);
  hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(result));
  return result;
}

void lme_select(int kind) {
  LME_SR *sr = rec();
  if (sr == nullptr || kind == 4) return;
  const int n = static_cast<int>(ents().size());
  if (sr->multi != 0) {
    for (int i = 0; i < n; ++i)
      if (valid(i)) state(i) &= static_cast<uint8_t>(~(LME_MARK | LME_SEL));
  } else if (valid(lme_cur->cur)) {
    state(lme_cur->cur) &= static_cast<uint8_t>(~(LME_MARK | LME_SEL));
  }
  const std::string typed = lme_typed();
  if (sr->better != 0 && !typed.empty() && lme_sfirst(0, nullptr) < 0) {
    sr->flags |= LME_FREE;
    return;
  }
  VTH_LS *ls = listWin(lme_cur->sect);
  int32_t v = 0;
  if (ls != nullptr) {
    vth_fifo(2, &v);  // only the numbers of this read
    vth_selb(ls);
  } else if (lme_cur->cur >= 0) {
    // Without a list window the current entry stands as the selection.
    v = lme_cur->cur;
    vth_fifo(2, &v);
    vth_fifo(1, &v);
  }
  while (vth_fifo(0, &v) == 1) {
    if (!valid(v)) continue;
    lme_cur->cur = v;
    state(v) |= LME_SEL;
    if (sr->multi == 0) state(v) |= LME_MARK;
    sr->flags &= static_cast<uint16_t>(~LME_FREE);
  }
}

void lme_slall(void) {
  if (rec() == nullptr) return;
  const int n = static_cast<int>(ents().size());
  for (int i = 0; i < n; ++i)
    if (valid(i)) state(i) |= LME_SEL;
  if (VTH_LS *ls = listWin(lme_cur->sect); ls != nullptr) vth_salb(1, ls);
}

void lme_marker(void) {
  LME_SR *sr = rec();
  if (sr == nullptr) return;
  VTH_LS *ls = listWin(lme_cur->sect);
  if ((sr->flags & LME_FREE) != 0) {
    if (sr->better != 0 && ls != nullptr && lme_cur->cur >= 0) vth_adlb(0x205, ls, nullptr, lme_cur->cur + 1);
    return;
  }
  if (!valid(lme_cur->cur)) return;
  state(lme_cur->cur) ^= LME_MARK;
  if (shown(lme_cur->sect) && sr->multi == 0 && ls != nullptr && (state(lme_cur->cur) & LME_MARK) != 0)
    vth_adlb(4, ls, nullptr, lme_cur->cur + 1);
}

void lme_nchar(int ch) {
  LME_SR *sr = rec();
  if (sr == nullptr) return;
  if (ch == lme_cur->last_char) {
    lme_cur->last_char = -1;
    return;
  }
  lme_cur->last_char = ch;
  const char x[2] = {static_cast<char>(ch), 0};
  size_t typedLen = 0;
  if (sr->better != 0) {
    if (sr->free_text == nullptr) return;
    typedLen = std::strlen(sr->free_text);
    if (typedLen >= sr->inp_width) {
      vth_bekb(0);
      return;
    }
    sr->free_text[typedLen] = x[0];
    sr->free_text[typedLen + 1] = 0;
  }
  const int found = lme_sfirst(0, x);
  if (found >= 0) {
    if ((sr->flags & LME_FREE) != 0) {
      sr->flags &= static_cast<uint16_t>(~LME_FREE);
      lme_marker();
    }
    if (found != lme_cur->cur) {
      lme_marker();
      lme_cur->cur = found;
      lme_marker();
    }
  } else if ((subFun() & kFreeAllowed) == 0) {
    if (sr->better != 0) sr->free_text[typedLen] = 0;
    vth_bekb(0);
  } else if (sr->better != 0 && (sr->flags & LME_FREE) == 0) {
    lme_marker();
    sr->flags |= LME_FREE;
  }
  if (sr->better != 0) lme_drawInput(sr);
}

void lme_bsp(void) {
  LME_SR *sr = rec();
  if (sr == nullptr || sr->free_text == nullptr || sr->free_text[0] == 0) return;
  sr->free_text[std::strlen(sr->free_text) - 1] = 0;
  int found = -1;
  if (sr->free_text[0] != 0) {
    found = lme_sfirst(0, nullptr);
  } else {
    for (int i = 0; i < static_cast<int>(ents().size()) && found < 0; ++i)
      if (valid(i)) found = i;
  }
  if (found >= 0) {
    if ((sr->flags & LME_FREE) != 0) lme_cur->cur = -1;
    if (found != lme_cur->cur) {
      lme_marker();
      lme_cur->cur = found;
      sr->flags &= static_cast<uint16_t>(~LME_FREE);
      lme_marker();
    }
  }
  lme_drawInput(sr);
}

int lme_remem(void) {
  LME_SR *sr = rec();
  if (sr == nullptr) return 27;
  KOZ_PB *pb = lme_cur->pb;
  TLV_ADM *d = lme_cur->data;
  const int entryRc = static_cast<int>(hoi_pbu32(pb, HOI_RC));
  if (d != nullptr) tlv_wall(d, 0, nullptr);
  putCfId("");
  int rc = entryRc;
  std::vector<LmeItem> out;
  if ((sr->flags & LME_FREE) != 0) {
    const std::string t = lme_typed();
    out.push_back(lme_mkcons(kEntries, {lme_mkcons(kEntry, {lme_mktext("mn", t), lme_mktext("re", "2")})}));
    putCfId(t);
    hoi_pbput16(pb, HOI_CUR_ROW, 0);
  } else if ((subFun() & kWholeList) == 0) {
    std::vector<LmeItem> chosen;
    int first = -1;
    for (int i = 0; i < static_cast<int>(ents().size()); ++i) {
      if (!valid(i) || (state(i) & LME_SEL) == 0) continue;
      LmeItem copy = ents()[static_cast<size_t>(i)];
      copy[1] = 0;
      chosen.push_back(std::move(copy));
      if (first < 0) first = i;
    }
    if (first < 0) {
      rc = 11;
    } else {
      const LmeItem &e = ents()[static_cast<size_t>(first)];
      std::string re;
      const bool hasRe = lme_field(e, "re", &re);
      const char *which = !hasRe || re == "2" ? "mn" : re == "1" ? "al" : re == "4" ? "st" : nullptr;
      std::string value;
      if (which != nullptr && lme_field(e, which, &value)) putCfId(value);
      hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(first + 1));
      LmeItem c = lme_mkcons(kEntries, chosen);
      if (c.empty()) rc = 51;
      else out.push_back(std::move(c));
    }
  } else if (d != nullptr) {
    TLV_ADM *heads = lme_toTlv(sr->list->heads);
    TLV_ADM *items = lme_toTlv(ents());
    const int prc = heads != nullptr && items != nullptr ? com_plist(d, heads, items, sr->start_tag[0] != 0 ? sr->start_tag : nullptr) : 51;
    if (heads != nullptr) tlv_close(heads);
    if (items != nullptr) tlv_close(items);
    if (prc != 0) rc = 51;
  }
  if (!out.empty() && d != nullptr) {
    const std::vector<uint8_t> block = lme_block(out);
    if (block.size() > TLV_MAXBUF - 16 || tlv_wall(d, static_cast<int32_t>(block.size()), block.data()) == 0) rc = 51;
  }
  hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

void lme_guid(void) {
  LME_SR *sr = rec();
  if (sr == nullptr) return;
  SSM_SD *sd = lme_cur->sect;
  const bool g = slh_switch(SLH_QUERY, kInpGuid) == 1;
  sr->flags |= LME_REFILL;
  if (g && ((sr->flags & LME_GUIDW) == 0 || (sr->flags & LME_GUIDCHK) != 0)) {
    sr->flags |= LME_GUIDW;
    resizeWindow(sr, true);
    if (shown(sd)) lme_displ(sd, 0, sd->rows);
  } else if (!g && (sr->flags & (LME_GUIDW | LME_GUIDCHK)) != 0) {
    sr->flags &= static_cast<uint16_t>(~LME_GUIDW);
    if (shown(sd)) lme_displ(sd, 0, sd->rows);
    resizeWindow(sr, false);
  }
  sr->flags &= static_cast<uint16_t>(~(LME_GUIDCHK | LME_REFILL));
  if (g && lme_cur->guid_shown == 0) {
    const uint32_t sub = subFun();
    const char *t = hoi_custom((sub & kMulti) != 0 ? "lm3" : (sub & kFreeAllowed) != 0 ? "lm2" : "lm1");
    mlh_guid(t != nullptr ? t : "");
    lme_cur->guid_shown = 1;
  } else if (!g && lme_cur->guid_shown != 0) {
    mlh_guid(nullptr);
    lme_cur->guid_shown = 0;
  }
  if (lme_cur->cur >= 0 && sd->pd != nullptr) ssm_viwi(sd, sr->head_rows + lme_cur->cur, 0, 3);
}

void lme_reend(void) {
  if (lme_cur != nullptr && lme_cur->guid_shown == 1) {
    mlh_guid(nullptr);
    lme_cur->guid_shown = 0;
  }
}

}  // extern "C"
