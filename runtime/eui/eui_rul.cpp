// Text-variable definitions and the ruler attribute view of the ruler and
// text-variable commands (veq/eui.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/hoi_serv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/mlh.h"
#include "veq/slh.h"
#include "veq/ssm_rec.h"
#include "veq/tlv_levl.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "eui_view.h"

namespace {

constexpr int kVerbose = 10;  // status indicator "_verbose"
constexpr const char kAttrNames[] = "pt\0cs\0fo\0ls\0gr\0ma\0tp\0";
constexpr const char *kAttrs[] = {"pt", "cs", "fo", "ls", "gr", "ma", "tp"};
int g_rulatt = 0;

std::string infText(TLV_ADM *infb, const char *name) {
  char v[256] = {};
  if (infb != nullptr) tlv_ritem(infb, 0xCC00, name, sizeof v - 1, v);
  return v;
}

int attachRuler(KOZ_PB **pb, SSM_SD *ruler) {
  hoi_pbput16(*pb, HOI_SEC_SEQ_NO, ruler->seq_no);
  return hoi_func(0x4007, 0x800, pb);
}

// The ruler attribute dialogue on the ruler's info buffer: true when its
// input ended normally (the attributes are taken over).
bool rulatt(HOI_DD *dd, SSM_SD *ruler) {
  ++g_rulatt;
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  const std::string title = hoi_custom("eu69");
  if (eui_dlg(title.c_str(), "RULATT", &pb, &mode) != 0) return false;
  TLV_ADM *infb = ssm_infb(ruler, 1);
  bool taken = false;
  for (;;) {
    std::string v[7];
    for (int i = 0; i < 7; ++i) v[i] = infText(infb, kAttrs[i]);
    hoi_func(5, 0x4003, &pb);
    hoi_sr(7, 0x80, &pb, kAttrNames, nullptr, v[0].c_str(), 2, v[1].c_str(), 2, v[2].c_str(), 2, v[3].c_str(), 2,
           v[4].c_str(), 2, v[5].c_str(), 2, v[6].c_str(), 2, nullptr);
    hoi_func(5, 0x2001000, &pb);
    const int rc = eui_receiv(pb, 1, nullptr);
    if (rc == 3 && pb->bytes[HOI_KEY_TYPE] == 8 && (pb->bytes[HOI_KEY_VAL] & 0x7F) == 9) continue;
    if (rc == 0 && infb != nullptr) {
      // Items of any length: each is read into a buffer of its own size.
      for (const char *name : kAttrs) {
        const char *value = nullptr;
        int len = 0;
        KOZ_PB *p = pb;
        if (hoi_sr(21, 0, &p, &value, name, &len) != 0 || value == nullptr) continue;
        const std::string text(value, strnlen(value, static_cast<size_t>(len > 0 ? len : 0)));
        tlv_ditem(infb, 0xCC00, name);
        tlv_witem(infb, 0xCC00, name, static_cast<int32_t>(text.size() + 1), text.c_str());
      }
      taken = true;
    }
    break;
  }
  eui_cld(dd, &pb, 0, mode);
  return taken;
}

// The list of the page's rulers titled title: the chosen ruler's number in
// *chosen. 0 (also abandoned with 3/24, or no list to show), 3 when the
// exit question says exit, else the selection's result.
int chooseRuler(HOI_DD *dd, const std::string &title, int *chosen) {
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  if (eui_mdlg(title.c_str(), &pb, &mode) != 0) return 0;
  if (dmi_rmenu(dd, pb) != 0) {
    eui_cld(dd, &pb, 0, mode);
    return 0;
  }
  int result = 0;
  for (;;) {
    KOZ_PB *p = pb;
    const int rc = hoi_func(0x204, 0, &p);
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (rc == 0) {
      // The line's selection text is the ruler's sequence number.
      const auto *id = reinterpret_cast<const char *>(pb->bytes + HOI_CF_ID);
      const std::string number(id, strnlen(id, HOI_CF_ID_SIZE - 1));
      char *end = nullptr;
      const long n = std::strtol(number.c_str(), &end, 10);
      if (!number.empty() && end != nullptr && *end == '\0' && n > 0 && n <= 0xFFFF) *chosen = static_cast<int>(n);
      break;
    }
    if (kt == 3 && kv == 24) break;
    if (kt == 8 && kv == 15) {
      if (eui_exit(pb) != 1) continue;
      result = 3;
      break;
    }
    result = rc;
    break;
  }
  eui_cld(dd, &pb, 0, mode);
  return result;
}

// Asks in a temporary dialogue whether the previous ruler is taken over:
// 1 confirmed, else the question's result (0 refused).
int askPrevious(KOZ_PB *caller) {
  KOZ_PB *pb = nullptr;
  if (hoi_sr(1, 0, &pb, 0) != 0) return 0;
  hoi_pbput16(pb, HOI_SEC_LEN, 0);
  hoi_pbput16(pb, HOI_SEC_WIDTH, 0);
  int rc = hoi_func(0x8002, 1, &pb);
  if (rc == 0) {
    const std::string question = hoi_custom("eu87");
    rc = eui_msg(question.c_str(), pb, caller, "VEQ_SK", 25, 16);
    if (rc == 0 && pb->bytes[HOI_KEY_TYPE] == 8 && (pb->bytes[HOI_KEY_VAL] & 0x7F) == 5) rc = 1;
    hoi_func(0x8003, 0x4000, &pb);
  } else {
    rc = 0;
  }
  hoi_sr(2, 0, &pb);
  return rc;
}

}  // namespace

extern "C" {

int eui_tvdef(HOI_DD *dd, KOZ_PB *caller, int letter, char *outName, int change) {
  KOZ_PB *pb = nullptr;
  SLH_MODE *mode = nullptr;
  const std::string title = hoi_custom(change ? "eu45" : "eu44");
  int rc = eui_dlg(title.c_str(), "TVDEF", &pb, &mode);
  auto finish = [&](int result) {
    if (caller != nullptr) hoi_pbput32(caller, HOI_RC, static_cast<uint32_t>(result));
    return result;
  };
  if (rc != 0) return finish(rc);
  hoi_func(5, 0x2004008, &pb);
  std::memset(pb->bytes + HOI_CF_ID, 0, HOI_CF_ID_SIZE);
  std::memcpy(pb->bytes + HOI_CF_ID, "tvname", 6);
  int readMode = 2;
  for (;;) {
    rc = eui_receiv(pb, readMode, nullptr);
    if (caller != nullptr) {
      caller->bytes[HOI_KEY_TYPE] = pb->bytes[HOI_KEY_TYPE];
      caller->bytes[HOI_KEY_VAL] = pb->bytes[HOI_KEY_VAL];
    }
    if (rc == 0) break;
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (kt == 8 && kv == 9) {
      readMode = 1;
      continue;
    }
    eui_cld(dd, &pb, letter, mode);
    return finish(kt == 3 && kv == 24 ? 0 : rc);
  }
  char name[33] = {}, pic[256] = {};
  KOZ_PB *p = pb;
  const int got = hoi_sr(8, 0, &p, "tvname\0pic\0", nullptr, name, 2, 32, pic, 2, 255, nullptr);
  int result = 0;
  if (got == 95 || got == 11) {
    result = 51;  // no list handed out
  } else if (name[0] != '\0') {
    if (outName != nullptr) std::strcpy(outName, name);
    HOI_ROOT *root = hoi_cddr();
    if (pic[0] != '\0' && root != nullptr && root->form != nullptr) {
      for (int i = 0; i < 8 && tlv_ditem(root->form, TLV_NAMEDCONS, name) == 0; ++i) {
      }
      if (TLV_ADM *var = tlv_loa(root->form, TLV_NAMEDCONS, name, nullptr)) {
        tlv_witem(var, 0xCC00, "pic", static_cast<int32_t>(std::strlen(pic) + 1), pic);
        tlv_lcl(var);
      }
    }
  }
  eui_cld(dd, &pb, letter, mode);
  return finish(result);
}

int eui_rulatt(void) { return g_rulatt; }

int eui_tvc(HOI_DD *dd, int cmd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  KOZ_PB *pb = dd->pb;
  DMI_STATE *st = dmi::state(dd);
  hoi_func(0x4007, 0x800, &pb);  // the section named by sec_seq_no
  hoi_sr(9, 0x10, &pb);
  auto send = [&](uint32_t sub, bool home) {
    const uint16_t row = hoi_pbu16(pb, HOI_CUR_ROW), col = hoi_pbu16(pb, HOI_CUR_COL);
    if (home) {
      hoi_pbput16(pb, HOI_CUR_ROW, 1);
      hoi_pbput16(pb, HOI_CUR_COL, 1);
    }
    const int r = hoi_func(0x305, sub, &pb);
    if (home) {
      hoi_pbput16(pb, HOI_CUR_ROW, row);
      hoi_pbput16(pb, HOI_CUR_COL, col);
    }
    return static_cast<int>(hoi_pbu32(pb, HOI_RC) & 0xFFFF) != 0 ? static_cast<int>(hoi_pbu32(pb, HOI_RC) & 0xFFFF) : r;
  };
  uint8_t kt = 12, kv = static_cast<uint8_t>(cmd);
  int result = 0;
  for (;;) {
    if (cmd == '$') {
      dmi_skh(18, "VEQ_SK");
      VTH_GLOB *g = vth_glob();
      VTH_LS *ls = g == nullptr ? nullptr : g->current != nullptr ? g->current : g->primary;
      const int ch = vth_kgchar(ls, -225, 0, nullptr, nullptr, &kt, &kv) & 0xFF;
      if (ch != 0) {
        kt = 12;
        kv = static_cast<uint8_t>(ch);
      }
      kv &= 0x7F;
    }
    if (kt == 12) {
      switch (kv) {
        case '%': result = send(80, false); break;
        case '&': result = send(64, true); break;
        case '\'': {
          char name[33] = {};
          result = eui_tvdef(dd, pb, 0, name, 0);
          if (result == 0 && name[0] != '\0') {
            hoi_sr(3, 0x80, &pb, name, 0xC719, static_cast<int>(std::strlen(name) + 1));
            result = send(0x4000, false);
            if (result == 90) {
              const std::string text = hoi_custom("eu61");
              eui_msg(text.c_str(), pb, nullptr, "VEQ_SK", 31, 8);
              hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(result));
            }
          }
          break;
        }
        case '(': {
          char name[33] = {};
          result = eui_tvdef(dd, pb, 0, name, 1);
          break;
        }
        case ')': result = send(48, false); break;
        case '*': result = send(32, true); break;
        default: break;
      }
      if (result == 0) send(512, false);
      break;
    }
    if (kt == 8 && kv == 15) {
      if (eui_exit(pb) == 1) {
        result = 3;
        break;
      }
      continue;
    }
    result = 0;
    break;
  }
  if (st != nullptr && st->pmode != 0) dmi_switch(dd, 1, st->pmode);
  if (result == 95) result = 0;
  hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(result));
  return result;
}

int eui_tv(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_tvc(dd, st != nullptr ? st->cmd : '$');
}

int eui_rulerc(HOI_DD *dd, int cmd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  KOZ_PB *pb = dd->pb;
  DMI_STATE *st = dmi::state(dd);
  // In view mode the command ends on the section at the view position
  // again, with the cursor on the row it had before (a ruler chosen from
  // here on for a text section splits it there: the row below then
  // belongs to the section the operator was on).
  int viewRow = 0;
  auto finish = [&](int rc) {
    if (viewRow > 0) eui::positionAt(dd, viewRow);
    if (st != nullptr && st->pmode != 0) dmi_switch(dd, 1, st->pmode);
    hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
    return rc;
  };
  if (!eui::position(dd)) return finish(0);
  SSM_FD *fd = nullptr;
  SSM_PD *pd = nullptr;
  SSM_SD *sd = nullptr;
  ssm_cfps(dd, &fd, &pd, &sd);
  const int row = eui::inView(dd) && st != nullptr ? st->curRow + 1 : 0;
  dmi_skh(0, nullptr);  // the step's soft keys do not apply to the command
  SSM_SD *ruler = pd != nullptr ? pd->cur_ruler : nullptr;
  if (ruler == nullptr) return finish(0);
  viewRow = row > 0 && cmd == '0' && sd != nullptr && sd->type == SSM_TEXT ? row + 1 : row;
  hoi_pbput16(pb, HOI_SEC_SEQ_NO, ruler->seq_no);
  if (cmd == '9') {
    // The attributes are only shown: the ruler itself never changes.
    if (attachRuler(&pb, ruler) != 0) return finish(0);
    TLV_ADM *infb = ssm_infb(ruler, 0);
    TLV_ADM *copy = nullptr;
    if (infb != nullptr) {
      copy = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
      for (const char *name : kAttrs) {
        const std::string v = infText(infb, name);
        if (copy != nullptr && !v.empty()) tlv_witem(copy, 0xCC00, name, static_cast<int32_t>(v.size() + 1), v.c_str());
      }
    }
    rulatt(dd, ruler);
    if (infb != nullptr && copy != nullptr) {
      for (const char *name : kAttrs) {
        const std::string v = infText(copy, name);
        tlv_ditem(infb, 0xCC00, name);
        if (!v.empty()) tlv_witem(infb, 0xCC00, name, static_cast<int32_t>(v.size() + 1), v.c_str());
      }
    }
    if (copy != nullptr) tlv_close(copy);
    return finish(0);
  }
  // A ruler marked by the command is applied by it through the interpreter:
  // the command decides which sections get it.
  int marked = -1;
  auto apply = [&](int rc) {
    if (marked >= 0 && st != nullptr) {
      st->rulerChoice = static_cast<uint8_t>(cmd);
      rc = dmi_ruler(dd, marked);
    }
    return finish(rc);
  };
  if (cmd == '0' || cmd == '1') {
    const int rc = chooseRuler(dd, hoi_custom(cmd == '0' ? "eu66" : "eu68"), &marked);
    return apply(rc);
  }
  if (cmd == '2') {
    const int rc = askPrevious(pb);
    if (rc == 1) marked = ruler->seq_no;
    return apply(rc == 1 ? 0 : rc);
  }
  if (cmd != '/') return finish(0);
  if (attachRuler(&pb, ruler) != 0) return finish(0);
  if (infText(ssm_infb(ruler, 1), "pt") == "pr") {
    const std::string text = hoi_custom("eu67");
    eui_msg(text.c_str(), pb, nullptr, "VEQ_SK", 31, 0);
    return finish(0);
  }
  const bool verbose = slh_switch(SLH_QUERY, kVerbose) == 1;
  if (!verbose) ssm_trul();  // the rulers are shown for the edit
  int rc = 0;
  for (;;) {
    hoi_pbput32(pb, HOI_RC, 0);
    rc = hoi_func(0x404, 0, &pb);
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
    if (rc == 0) {  // checked and taken over
      marked = ruler->seq_no;
      break;
    }
    if (kt == 8 && kv == 99) {
      if (rulatt(dd, ruler)) marked = ruler->seq_no;
      attachRuler(&pb, ruler);
      continue;
    }
    if (kt == 8 && kv == 15) {
      if (eui_exit(pb) == 1) break;
      continue;
    }
    if (kt == 8 && kv == 9) continue;
    rc = 0;  // abandoned
    break;
  }
  if (!verbose) ssm_trul();
  return apply(rc);
}

int eui_ruler(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  return eui_rulerc(dd, st != nullptr ? st->cmd : 0);
}

}  // extern "C"
