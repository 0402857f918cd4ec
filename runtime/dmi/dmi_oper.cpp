// The interpreter's outer layer: the process-wide record (init, kill), the
// per-dialogue state (open, close), attaching a model, the mode machine
// (dproc), the mode switch, command mode, the attribute buffer's receive
// and send, and the section manager's hooks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "veq/bas_ip.h"
#include "veq/bh.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_osd.h"
#include "veq/bind_pool.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/com_pool.h"
#include "veq/dmi_run.h"
#include "veq/dmi_tdeb.h"
#include "veq/vth_tdeb.h"
#include "veq/srh.h"
#include "veq/dmi_dbox.h"
#include "veq/eui.h"
#include "veq/hoi_item.h"
#include "veq/env.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_main.h"
#include "veq/mem.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"

DMI_REC *dmi_global = nullptr;

namespace {

constexpr uint16_t kNested = 0xD401;
constexpr uint16_t kVersion = 0xC412;
constexpr uint16_t kDirItem = 0xC704;
constexpr uint16_t kOperHeader = 0xD4FF;

std::string custom(const char *key) {
  const char *t = hoi_custom(key);
  return t != nullptr ? t : "";
}

void text(TLV_ADM *h, const char *name, const std::string &value) {
  if (h != nullptr) tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(value.size() + 1), value.c_str());
}

void operNumber(TLV_ADM *h, const char *name, const char *value) {
  if (h != nullptr) tlv_witem(h, TLV_NUMBER, name, static_cast<int32_t>(std::strlen(value) + 1), value);
}

// The application's base name: the object base path without directory and
// without ".koz".
std::string baseName() {
  HOI_ROOT *root = hoi_cddr();
  std::string b = root != nullptr && root->objBase != nullptr ? root->objBase : "";
  if (const size_t slash = b.find_last_of("/\\"); slash != std::string::npos) b.erase(0, slash + 1);
  if (b.size() >= 4 && b.compare(b.size() - 4, 4, ".koz") == 0) b.erase(b.size() - 4);
  return b;
}

void closeBuf(TLV_ADM *&h, int &rc) {
  if (h != nullptr && tlv_close(h) != 0 && rc == 0) rc = DMI_RC_NOMEM;
  h = nullptr;
}

// A record whose pool request is no longer registered with the module's
// context was left by a context that has ended (the runtime was shut down
// without the interpreter's kill): its buffers and pool went with that
// context, so only the record itself is left to free.
bool live(const DMI_REC *r) {
  COM_LINK *head = com_pbr();
  if (head == nullptr || r->pool == nullptr) return false;
  for (COM_LINK *l = head->next; l != nullptr && l != head; l = l->next)
    if (l == &r->pool->link) return true;
  return false;
}

void unpublished(DMI_STATE *st) {
  st->mode = st->pmode = ' ';
  st->stage = DMI_ST_CPAT;
  st->stop = 0;
  st->skOn = 1;
  st->pendForm = st->pendForm2 = st->rememberedForm = -1;
  com_ilink(&st->frames);
}

}  // namespace

extern "C" {

int dmi_init(HOI_DD *) {
  if (dmi_global != nullptr && live(dmi_global)) return 0;
  delete dmi_global;
  dmi_global = nullptr;
  auto *r = new (std::nothrow) DMI_REC{};
  if (r == nullptr) return DMI_RC_NOMEM;
  dmi_global = r;
  r->dm01 = custom("dm01");
  r->dm04 = custom("dm04");
  r->dm02 = custom("dm02");
  r->dm03 = custom("dm03");
  r->status = custom("dm05");
  r->defYes = custom("dm06") == "ye" ? 1 : 0;
  r->notNo = custom("dm09") == "no" ? 0 : 1;
  r->option = com_fwopt("G") != 0 ? 4 : 0;
  r->postFirst = com_fwopt("S") != 0 || com_fwopt("p") != 0 ? 1 : 0;
  r->prt = tlv_openUsr("veqprt", 0, 300);
  r->doc = tlv_openUsr("veqdoc", 0, 300);
  r->tmp = tlv_openUsr("veqtmp", 0, 100);
  if (r->prt == nullptr || r->doc == nullptr || r->tmp == nullptr) return DMI_RC_NOMEM;
  const std::string base = baseName();
  text(r->prt, "fontlist", base + ".FNTLST");
  text(r->prt, "prtsys", "STANDARD");
  static const char *const kPrint[][2] = {{"docprint", ".TDPDP"},  {"dplist", ".TDPDPL"}, {"pflist", ".TDPPFL"},
                                          {"bflist", ".TDPBFL"},   {"hardcopy", ".TDPHC"}, {"hplist", ".TDPHPL"},
                                          {"fmlist", ".TDPFML"}};
  for (const auto &e : kPrint) text(r->prt, e[0], std::string("veqprint") + e[1]);
  text(r->doc, "doc_init", base + ".VEQDOC.init");
  text(r->doc, "doc_filing", base + ".VEQDOC.filing");
  text(r->doc, "doclist", base + ".DOCLST");
  const char *db = osd_dbdir();
  text(r->doc, "dbdir", db != nullptr ? db : "");
  if (com_pool(11, &r->pool) != 0 || r->pool == nullptr) return DMI_RC_NOMEM;
  long kb = std::strtol(custom("dm10").c_str(), nullptr, 10);
  if (kb < 0) kb = 0;
  r->pool->kind = 'I';
  r->pool->max = static_cast<int32_t>(std::min<long>(kb * 1024, 409600));
  r->pool->bufsize = 512;
  if (com_pool(0, r->pool) != 0) return DMI_RC_NOMEM;
  if (bas_init() != 0) return DMI_RC_NOMEM;
  dmi_dbox_install();
  return 0;
}

int dmi_kill(HOI_DD *) {
  DMI_REC *r = dmi_global;
  if (r == nullptr) return 0;
  int rc = 0;
  if (!live(r)) {
    delete r;
    dmi_global = nullptr;
    return 0;
  }
  // Dialogues still open when the handler ends give back their interpreter
  // state while the descriptors and the model pool are still there.
  if (HOI_ROOT *root = hoi_cddr()) {
    for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
      auto *dd = reinterpret_cast<HOI_DD *>(l);
      if (dd->dmi != nullptr) dmi_close(dd);
    }
  }
  dmi_dbox_uninstall();
  // The document filing handler ends before its buffer "veqdoc" goes.
  if (r->filing != nullptr) {
    srh_func(SRH_KILL, 0, &r->filing);
    srh_sr(2, nullptr, &r->filing);
    r->filing = nullptr;
  }
  closeBuf(r->prt, rc);
  closeBuf(r->doc, rc);
  closeBuf(r->tmp, rc);
  if (r->pool != nullptr) {
    com_pool(1, r->pool);
    com_pool(12, r->pool);
    r->pool = nullptr;
  }
  if (r->frames != nullptr) com_fbex(r->frames);
  delete r;
  dmi_global = nullptr;
  return rc;
}

int dmi_open(HOI_DD *dd) {
  if (dd == nullptr || dmi_global == nullptr) return DMI_RC_NOMEM;
  if (dd->dmi != nullptr) dmi_close(dd);
  auto *st = new (std::nothrow) DMI_STATE{};
  if (st == nullptr) return DMI_RC_NOMEM;
  st->owner = dd;
  unpublished(st);
  dd->dmi = st;
  dmi_global->debugToggle = 0;
  dmi_global->debWaiting = 0;
  vth_tdeb(23, dmi_ttog);
  st->param = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  st->header = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  st->attr = tlv_openUsr("step", 2, 256);
  if (st->attr != nullptr) tlv_admSetBufNum(st->attr, dd->dialNo);
  if (st->param == nullptr || st->header == nullptr || st->attr == nullptr) return DMI_RC_NOMEM;
  if (dmi_fkt(-1, 0) != 0) return DMI_RC_NOMEM;
  text(st->param, "ex", "");
  // Call parameters of the dialogue before, or of dialogue 1.
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *from = root != nullptr ? root->prev : nullptr;
  if (from == nullptr || dmi::state(from) == nullptr || from == dd) from = hoi_ddget(1, nullptr);
  if (DMI_STATE *other = from != dd ? dmi::state(from) : nullptr) {
    for (const char *n : {"ir", "tm", "pw"})
      if (const char *v = hoi_itext(other->param, n)) text(st->param, n, v);
  }
  if (dmi_global->once == 0 && root != nullptr && root->status != nullptr) {
    dmi_global->once = 1;
    const char *names[] = {"_execute", "_update", "_view"};
    const char *keys[] = {"dm11", "dm12", "dm13"};
    for (int i = 0; i < 3; ++i) {
      text(root->status, (std::string(names[i]) + "_x").c_str(), custom(keys[i]));
      operNumber(root->status, (std::string(names[i]) + "_t").c_str(), "+0");
    }
  }
  return 0;
}

int dmi_close(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_NOTALLOWED;
  if (st->startFrame != 0) stk_veq_pop(static_cast<STK_VEQ *>(dd->objStack));
  dmi_sfod(nullptr);
  st->curSect = nullptr;
  dmi_etmp(dd);
  dmi_eed(dd, 3);
  // Frames a waiting dialogue kept go with the state.
  while (DMI_FRAME *f = dmi::newest(st)) {
    com_unlink(&f->link);
    dmi_ecdrop(dd, f);
  }
  dmi::releaseModel(dd, st);
  if (st->preload != nullptr && dmi_global != nullptr && dmi_global->pool != nullptr) {
    dmi_global->pool->buf = st->preload;
    com_pool(7, dmi_global->pool);
  }
  int rc = 0;
  closeBuf(st->attr, rc);
  closeBuf(st->param, rc);
  closeBuf(st->header, rc);
  closeBuf(st->layout, rc);
  dmi_skh(0, nullptr);
  dmi_fkt(-1, -1);
  delete st;
  dd->dmi = nullptr;
  return rc;
}

int dmi_attach(HOI_DD *dd) {
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return DMI_RC_NOMODEL;
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_NOMODEL;
  KOZ_PB *pb = dd->pb;
  const uint16_t mf = hoi_pbu16(pb, HOI_MAIN_FUN);
  const uint32_t sf = hoi_pbu32(pb, HOI_SUB_FUN);
  char name[HOI_SEC_SIZE] = {};
  std::memcpy(name, pb->bytes + HOI_SEC, 33);
  name[33] = '\0';
  std::string dir;
  HOI_PBD *pbd = hoi_fpbd(pb);
  const char *dirItem = pbd != nullptr ? reinterpret_cast<const char *>(tlv_snval(pbd->level, kDirItem)) : nullptr;
  if (dirItem != nullptr) dir = dirItem;
  else if (dd->dirPath != nullptr) dir = dd->dirPath;
  if (dir.empty()) {
    dmi::setRc(dd, DMI_RC_NODIR);
    return DMI_RC_NODIR;
  }
  dmi_etmp(dd);
  dmi_eed(dd, 3);
  if (st->startFrame != 0) {
    stk_veq_pop(static_cast<STK_VEQ *>(dd->objStack));
    st->startFrame = 0;
  }
  hoi_pbput16(pb, HOI_MAIN_FUN, mf);
  hoi_pbput32(pb, HOI_SUB_FUN, sf);
  st->viewAllowed = 0;
  dmi::releaseModel(dd, st);
  if (st->preload != nullptr) {
    st->obj = st->preload;
    st->objSize = st->preloadSize;
    st->preload = nullptr;
    st->objName = name;
    st->objDir = dir;
    dd->modelDir = strdup(dir.c_str());
  } else if (const int rc = dmi_aread(0, dd, pb, name, dir.c_str(), nullptr); rc != 0) {
    dmi::setRc(dd, rc);
    return rc;
  }
  if (dmi_global->firstAttach == 0) {
    dmi_global->firstAttach = 1;
    dmi::currText("fn", st->objDir.c_str());
    dmi::currText("ob", st->objName.c_str());
    if (TLV_ADM *about = tlv_gbid("veqabout", 0, 0)) {
      static const struct { const char *n; int id; } kIdent[] = {
          {"family", 1}, {"platform", 3}, {"release", 4}, {"turnover", 5}, {"gendate", 6},
          {"gentime", 7}, {"gensys", 8},  {"crtxt1", 9},  {"descr", 10}};
      for (const auto &e : kIdent) {
        const char *v = veq_ident(e.id);
        text(about, e.n, v != nullptr ? v : "");
      }
      text(about, "product", hoi_date());
    }
    HOI_ROOT *root = hoi_cddr();
    if (root != nullptr && root->skey != nullptr) {
      std::string b = root->objBase != nullptr ? root->objBase : "";
      b = b.substr(0, b.find('.'));
      text(root->skey, "STDSUB", b + ".stdsub.keycatch");
    }
  }
  if (dd->dirPath == nullptr) {
    dd->dirPath = strdup(st->objDir.c_str());
    if (dd->dirPath == nullptr) return DMI_RC_NOMEM;
    com_clpath(dd->dirPath);
  }
  st->pmode = 'A';
  st->keepCursor = 0;
  st->stage = DMI_ST_CPAT;
  st->stop = 0;
  st->callFlag = (sf & 0x8000) != 0 ? 1 : 0;
  const int sel = dmi_eimod(dd, nullptr, 1);  // the first model of kind 0
  dmi::setRc(dd, sel);
  if (sel != 0) return sel;
  // The model's head and the object header into the block's data items.
  tlv_dall(st->header);
  TLV_ADM *level = pbd != nullptr ? pbd->level : nullptr;
  if (level == nullptr) return DMI_RC_NOMEM;
  tlv_dall(level);
  TLV_ADM *nested = tlv_low(level, kNested, nullptr, nullptr);
  if (nested == nullptr) return DMI_RC_NOMEM;
  dmi::Item head, c, d, ui;
  TLV_ADM *dial = dmi::dial(dd);
  if (dmi::item(st->cursor, dmi::modelEnd(st), &head) && head.constr()) {
    if (dmi::find(head.value, head.end, "c", &c) && !c.constr() && c.text() != nullptr) {
      text(nested, "c", c.text());
      text(dial, "c", c.text());
    }
    if (dmi::find(head.value, head.end, "d", &d) && d.constr() && dmi::find(d.value, d.end, "ui", &ui) &&
        !ui.constr() && ui.text() != nullptr) {
      text(nested, "ui", ui.text());
      text(dial, "ui", ui.text());
    }
  }
  long version = 0;
  dmi::Item obj, hdr, it;
  if (dmi::item(st->obj, st->obj + st->objSize, &obj) && dmi::item(obj.value, obj.end, &hdr) &&
      hdr.type == kOperHeader) {
    if (dmi::find(hdr.value, hdr.end, "fr", &it) && !it.constr() && it.text() != nullptr)
      text(st->header, "fr", it.text());
    if (dmi::find(hdr.value, hdr.end, "vn", &it) && !it.constr() && it.text() != nullptr) {
      text(nested, "vn", it.text());
      version = std::strtol(it.text(), nullptr, 10);
    }
  }
  tlv_lend(nested);
  const auto one = static_cast<uint8_t>(version);
  tlv_wnid(level, kVersion, 1, &one);
  HOI_DD *base = hoi_ddge_parallel(dd);
  auto *stk = static_cast<STK_VEQ *>(dd->objStack);
  if (base == dd) stk_veq_pushStartModel(stk, st->objDir.c_str(), st->objName.c_str());
  else stk_veq_pushEventModel(stk, st->objDir.c_str(), st->objName.c_str());
  st->startFrame = 1;
  return 0;
}

int dmi_dproc(HOI_DD *dd) {
  if (dd == nullptr || dd->mode != HOI_DD_MODEL) return DMI_RC_NOMODEL;
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return DMI_RC_NOMODEL;
  HOI_ROOT *root = hoi_cddr();
  if (st->published == 0) {
    if (root != nullptr && root->skey != nullptr) text(root->skey, "dmisk27", "");
    st->published = 1;
  }
  KOZ_PB *pb = dd->pb;
  if (dmi::rc(dd) > 8 || dmi::rc(dd) < 0) dmi::setRc(dd, 0);
  hoi_pbput32(pb, HOI_EXT_RC, 0);
  hoi_pbput16(pb, HOI_EXIT_NO, 0);
  const uint16_t mf = hoi_pbu16(pb, HOI_MAIN_FUN);
  uint32_t sf = hoi_pbu32(pb, HOI_SUB_FUN);
  ssm_dett(dd);
  if (st->obj == nullptr && dmi::newest(st) == nullptr && st->viewAllowed == 0) {
    st->mode = st->pmode = 'C';
    st->cmd = 2;
  } else if ((sf & 0x2000) != 0 && st->viewAllowed == 1) {
    st->mode = 'V';
    if ((sf & 0x4000) == 0) {
      st->pmode = 'V';
      st->executing = 0;
    }
  }
  // The mode loop runs at least once unless a step call below ends it.
  int result = 0;
  if (sf == 0x802 && st->mode == 'V' && st->executing == 1) {
    st->mode = 'E';
    sf = 0x4000;
    dmi::setRc(dd, 1);
    result = 1;
  } else if (st->pmode == 'A' && st->mode != 'C' && st->mode != 'V') {
    st->mode = 'E';
  }
  if (st->mode == 'E' || st->movedSeq != 0) {
    st->mode = 'E';
    if (sf != 0 && sf != 0x4000) {
      DMI_FRAME *f = dmi::newest(st);
      auto endWaiting = [&]() {
        if (st->stage == DMI_ST_STEP && f != nullptr) {
          f->phase = DMI_PH_EXIT;
          int r = dmi_step(dd);
          if (st->stage == DMI_ST_STEP && r < 3 && dmi::newest(st) == f) {
            f->phase = DMI_PH_RET;
            r = dmi_step(dd);
          }
          st->lastRc = static_cast<int16_t>(r);
        }
      };
      uint8_t clear = 0xC0;
      if (sf == 0x802) {
        endWaiting();
        st->stage = DMI_ST_NEXT;
      } else if (sf == 0x8000 || sf == 0x1000) {
        if (f == nullptr || f->keep == 0) endWaiting();
        st->stage = sf == 0x8000 ? DMI_ST_POST : DMI_ST_EOS;
      } else if (sf == 0x10000) {
        endWaiting();
        st->stage = DMI_ST_CPAT;
        clear = 0x80;
      } else {
        dmi::setRc(dd, DMI_RC_BADSUB);
        return DMI_RC_BADSUB;
      }
      result = st->lastRc >= 3 ? st->lastRc : 0;
      dmi::setRc(dd, result);
      if (auto *sd = static_cast<SSM_SD *>(st->curSect)) sd->state = static_cast<uint8_t>(sd->state & ~clear);
      ssm_deatt(dd, nullptr);
    }
  }
  while (result < 3) {
    switch (st->mode) {
      case 'E':
        dmi_exec(dd);
        if (st->mode == 'E' && st->stop == 1) {
          result = dmi::rc(dd);
          goto done;
        }
        break;
      case 'V': dmi_view(dd); break;
      case 'U': dmi_update(dd); break;
      case 'C': dmi_comd(dd); break;
      case 'A': st->mode = 'E'; break;  // a model the model choice attached starts
      case ' ':
        dmi::setRc(dd, 4);
        hoi_pbput32(pb, HOI_EXT_RC, 3);
        break;
      default: break;
    }
    result = dmi::rc(dd);
  }
done:
  dmi_skh(0, nullptr);
  hoi_pbput16(pb, HOI_MAIN_FUN, mf);
  hoi_pbput32(pb, HOI_SUB_FUN, 0);
  pb->bytes[HOI_CUR_STATE] = static_cast<uint8_t>(st->mode);
  return result;
}

int dmi_switch(HOI_DD *dd, int kind, int letter) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return 0xFF;
  if (kind == 4) return st->mode;
  if (kind != 1) return 0xFF;
  const char former = st->mode;
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *status = root != nullptr ? root->status : nullptr;
  if (letter != former && letter != 'C') {
    const bool e = letter == 'E', u = letter == 'U', v = letter == 'V';
    operNumber(status, "_execute_t", e ? "+1" : "+0");
    operNumber(status, "_update_t", u ? "+1" : "+0");
    operNumber(status, "_view_t", v ? "+1" : "+0");
  }
  st->mode = static_cast<char>(letter);
  return former;
}

int dmi_csta(void *) {
  HOI_ROOT *root = hoi_cddr();
  DMI_STATE *st = root != nullptr ? dmi::state(root->cur) : nullptr;
  return st != nullptr ? st->mode : ' ';
}

int dmi_comd(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  dmi_fkt(4, 2);
  struct Keys {
    ~Keys() { dmi_fkt(4, -2); }
  } keys;
  const int cmd = st->cmd;
  int (*dialogue)(HOI_DD *) = nullptr;
  bool thenFree = false;  // the dialogues after which free text editing follows
  if (cmd == 2) {
    dialogue = eui_dmod;
    thenFree = true;
  } else if (cmd == 7) {
    dialogue = eui_dattr;
  } else if (cmd == 8) {
    dialogue = eui_sattr;
  } else if ((cmd >= 16 && cmd <= 20) || (cmd >= 23 && cmd <= 27) || cmd == 35 || (cmd >= 52 && cmd <= 56) ||
             cmd == 65) {
    dialogue = eui_filing;
    thenFree = true;
  } else if (cmd == 28) {
    dialogue = eui_free;
  } else if (cmd == 32) {
    dialogue = eui_ipbrk;
  } else if (cmd == 33) {
    dialogue = eui_insdoc;
  } else if (cmd == 34) {
    dialogue = eui_dpbrk;
  } else if (cmd >= 36 && cmd <= 42) {
    dialogue = eui_tv;
  } else if ((cmd >= 47 && cmd <= 50) || cmd == 57) {
    dialogue = eui_ruler;
    thenFree = true;
  } else if (cmd == 51) {
    dialogue = eui_layout;
    thenFree = true;
  }
  const char former = st->mode;
  if (dialogue == nullptr) {
    dmi_switch(dd, 1, 'E');
    st->pmode = former;
    dmi::setRc(dd, 1);
    return 1;
  }
  int result = dialogue(dd);
  if (cmd == 2 && st->obj == nullptr && st->mode != 'A') {
    // A dialogue without a model for which none was chosen (the choice
    // left, refused or not to be opened): the call ends as a finished
    // model's.
    dmi_switch(dd, 1, ' ');
    st->pmode = ' ';
    result = 0;
    thenFree = false;
  }
  if (thenFree && st->mode == 'C' && st->pmode == 'C') st->cmd = 28;
  if (result == 4) {
    dmi_switch(dd, 1, 'E');
    st->pmode = former;
    hoi_pbput32(dd->pb, HOI_EXT_RC, 7);
  } else if (result == 0 && st->mode == 'C' && st->cmd == cmd) {
    // A dialogue that chose no further command and left command mode
    // neither (free text editing without a key, a dialogue still in its
    // least form) would be run again at once, and again: command mode ends
    // for the mode it came from.
    dmi_switch(dd, 1, st->pmode != 'C' && st->pmode != 0 ? st->pmode : 'E');
    st->pmode = former;
  }
  if (result == 0) result = 1;
  dmi::setRc(dd, result);
  return result;
}

int dmi_receiv(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  HOI_PBD *pbd = hoi_fpbd(dd->pb);
  if (st == nullptr || pbd == nullptr) return DMI_RC_BADSUB;
  uint32_t flags = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  if ((flags & 0x1000) != 0) flags = (flags & ~0x1000u) | 1;
  std::string names;
  if ((flags & 1) != 0) {
    TLV_ITEMREF *r = tlv_sitem(pbd->level, TLV_NAMELIST, nullptr);
    if (r == nullptr) return DMI_RC_BADSUB;
    names.assign(reinterpret_cast<const char *>(r->value), tlv_length(r->item) - 4);
  } else if ((flags & 6) == 0) {
    return DMI_RC_BADSUB;
  }
  return tbh_read(flags, pbd->level, names.data(), static_cast<int32_t>(names.size()), "step", 0);
}

int dmi_send(HOI_DD *dd) {
  DMI_STATE *st = dmi::state(dd);
  HOI_PBD *pbd = hoi_fpbd(dd->pb);
  if (st == nullptr || pbd == nullptr) return DMI_RC_BADSUB;
  uint32_t flags = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  if ((flags & 0x1000) != 0) flags = (flags & ~0x1000u) | 1;
  if ((flags & 0x100) != 0) return tbh_delete(flags, pbd->level, "step", 0);
  if ((flags & 5) != 0) return tbh_write(flags, pbd->level, "step", 0);
  return DMI_RC_BADSUB;
}

int dmi_sfod(void *) { return 0; }

int dmi_stnd(void *arg) {
  auto *dd = static_cast<HOI_DD *>(arg);
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return 0;
  const char mode = st->mode;
  st->mode = ' ';
  dmi_switch(dd, 1, mode);
  if (st->executing == 1 && st->cursor != nullptr) {
    dmi::publishStep(st);
    dmi::currText("!obj", st->objName.c_str());
    dmi::currText("!file", st->objDir.c_str());
    dmi::currText("!dir", dmi::dirShown(st->objDir).c_str());
  }
  return 0;
}

int dmi_delete_sect(HOI_DD *dd, SSM_SD *sd, SSM_SD *prev) {
  DMI_STATE *st = dmi::state(dd);
  if (st == nullptr) return 0;
  if (sd == nullptr || st->curSect == sd) st->curSect = prev;
  if (sd == nullptr || st->updSect == sd) st->updSect = prev;
  if (sd == nullptr || st->movedSeq == sd->seq_no) st->movedSeq = 0;
  return 0;
}

}  // extern "C"
