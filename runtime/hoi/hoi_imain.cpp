// Interactive main: the start dialogue, the step loop and the parallel
// dialogues started, switched and closed through the parallel controller's
// request queue.
//
// The window list (user buffer "@veqwin", scope 1) names the parallel
// dialogues other than dialogue 1 among the first 98 descriptors of the
// descriptor list, in list order, each with three items named "_w", a
// two-digit counter from 01 and "_t" (0xCE00 "+1" for the first, "+0" for the
// others), "_x" (0xCF00 reference name) or "_n" (0xCE00 "+number").
//
// The window handler's parallel window state and the soft-key bar are in
// their least form (veq/vth_pm.h, veq/skh.h): nothing is shown.
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/evt.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_func.h"
#include "veq/hoi_main.h"
#include "veq/hoi_para.h"
#include "veq/hoi_serv.h"
#include "veq/hoi_start.h"
#include "veq/skh.h"
#include "veq/tlv_levl.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kListLimit = 98;  // descriptors walked for the window list

struct IMain {
  TLV_ADM *winList = nullptr;  // "@veqwin"
  SKH_BAR *sysBar = nullptr;   // soft-key bar of the system actions
  int count = 0;               // parallel dialogues running
  HOI_ISTART start{};
};

IMain &im() {
  static IMain s;
  return s;
}

// Copies at most room - 1 characters of text up to stop (0: none).
void copyField(char *dest, size_t room, const char *text, char stop) {
  size_t n = 0;
  for (; text != nullptr && text[n] != '\0' && text[n] != stop && n + 1 < room; ++n) dest[n] = text[n];
  dest[n] = '\0';
}

int16_t dialNo(const KOZ_PB *pb) { return static_cast<int16_t>(hoi_pbu16(pb, HOI_DIAL_NO)); }

HOI_DD *imainFindDd(int number) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || number <= 0) return nullptr;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList; l = l->next) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);  // the link is the first member
    if (dd->dialNo == number) return dd;
  }
  return nullptr;
}

// The base of the dialogue a parallel block belongs to.
HOI_DD *baseOf(const KOZ_PB *pb) { return pb != nullptr ? hoi_ddge_parallel(imainFindDd(dialNo(pb))) : nullptr; }

std::string currText(const char *name) {
  HOI_ROOT *root = hoi_cddr();
  char text[256] = {};
  if (root == nullptr || root->curr == nullptr) return {};
  if (tlv_ritem(root->curr, 0xCC00, name, sizeof text - 1, text) < 0) return {};
  text[sizeof text - 1] = '\0';
  return text;
}

void putText(TLV_ADM *h, uint16_t type, const char *name, const char *text) {
  if (h != nullptr) tlv_witem(h, type, name, static_cast<int32_t>(std::strlen(text) + 1), text);
}

// Shows text on the message line and waits for the operator's answer.
void showMessage(KOZ_PB *&pb, const std::string &text, uint32_t receive) {
  hoi_bfput(pb, text.c_str(), 0xC706, 0);
  hoi_func(0x1005, 4, &pb);
  if (receive == 0x402) {
    HOI_ROOT *root = hoi_cddr();
    const char *base = root != nullptr && root->objBase != nullptr ? root->objBase : "";
    hoi_bfput(pb, base, 0xC704, 0);
  }
  hoi_func(0x1004, receive, &pb);
}

int rebuildList() { return im().winList != nullptr ? hoi_iwlist(im().winList) : 0; }

// Starts a parallel dialogue from the start data: its block (in front of
// the parallel list), or null without memory.
KOZ_PB *startParallel() {
  IMain &s = im();
  HOI_ROOT *root = hoi_cddr();
  KOZ_PB *pb = nullptr;
  if (hoi_sr(1, 0, &pb, 0) != 0 || pb == nullptr || hoi_paraInsert(pb) == 0) {
    if (pb != nullptr) hoi_sr(2, 0, &pb);
    if (s.start.param != nullptr) tlv_close(s.start.param);
    s.start.param = nullptr;
    return nullptr;
  }
  hoi_paraTop(pb);
  std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  hoi_sr(3, HOI_SR_CLEARFIRST, &pb, s.start.dir, 0xC704, 0);
  KOZ_PB *call = pb;
  int rc = hoi_func(0x8002, 0x20081, &call);
  HOI_DD *dd = rc == 0 ? imainFindDd(dialNo(pb)) : nullptr;
  if (dd != nullptr) comSetVeqStack(dd->objStack);
  if (dd != nullptr && s.start.model[0] != '\0' && s.start.model[0] != ' ') {
    copyField(dd->refName, sizeof dd->refName, s.start.ref, '\0');
    char no[16];
    std::snprintf(no, sizeof no, "+%hd", dd->dialNo);
    for (const char *name : {"!dial_no", "!mdial_no"}) putText(dd->curr, 0xCE00, name, no);
    for (const char *name : {"!dial_ref", "!mdial_ref"}) putText(dd->curr, 0xCF00, name, dd->refName);
    putText(dd->curr, 0xCF00, "!dial_type", "main");
    if (s.start.param != nullptr) {
      if (TLV_ADM *local = tlv_gbidUsr("veqLocal", 3)) tlv_cprepl(s.start.param, local);
      tlv_close(s.start.param);
      s.start.param = nullptr;
    }
    copyField(reinterpret_cast<char *>(pb->bytes + HOI_SEC), 33, s.start.model, '\0');
    call = pb;
    rc = hoi_func(0x4007, 0x4000, &call);
    if (rc == 0 && dd->refName[0] == '\0') {
      char ref[129] = {};
      if (hoi_sr(8, 0, &pb, "c\0", nullptr, ref, 2, static_cast<int>(sizeof ref), nullptr) != 0) {
        const std::string made =
            s.start.dir[0] != '\0' ? std::string(s.start.dir) + "." + s.start.model : std::string(s.start.model);
        copyField(ref, sizeof ref, made.c_str(), '\0');
        hoi_pbput16(pb, HOI_RC, 0);
      }
      copyField(dd->refName, sizeof dd->refName, ref, '\0');
      for (const char *name : {"!dial_ref", "!mdial_ref"}) putText(dd->curr, 0xCF00, name, dd->refName);
    }
  }
  if (s.start.param != nullptr) tlv_close(s.start.param);
  s.start.param = nullptr;
  rebuildList();
  if (dd != nullptr) vth_dial_parallelStart(dd->dialNo);
  ++s.count;
  if (s.sysBar == nullptr && s.count > 1 && root != nullptr)
    skh_qins(19, root->menuSet, root->objBase, &s.sysBar);
  return pb;
}

// Ends the dialogue of a parallel block and frees the block; the new front
// block (or null) is the result.
KOZ_PB *endBlock(KOZ_PB *pb) {
  IMain &s = im();
  const int no = dialNo(pb);
  vth_dial_parallelEnd(no);
  if (no > 1 && imainFindDd(no) != nullptr) {
    // The dialogue's object stack goes with its descriptor.
    KOZ_PB *call = pb;
    hoi_func(0x8003, 0x4000, &call);
  }
  hoi_paraRemove(pb);
  hoi_sr(2, 0, &pb);
  rebuildList();
  --s.count;
  KOZ_PB *front = hoi_paraFirst();
  if (front != nullptr) vth_dial_parallelSwitch(dialNo(front));
  return front;
}

// Every parallel block is examined by moving it to the front; the order of
// the list is given back afterwards.
KOZ_PB *findBlock(HOI_DD *base) {
  if (base == nullptr) return nullptr;
  KOZ_PB *found = nullptr;
  const int n = hoi_paraSize();
  KOZ_PB *order[64];
  int kept = 0;
  for (KOZ_PB *pb = hoi_paraFirst(); pb != nullptr && kept < n && kept < 64;) {
    order[kept++] = pb;
    if (baseOf(pb) == base) found = pb;
    hoi_paraRemove(pb);
    pb = hoi_paraFirst();
  }
  for (int i = kept - 1; i >= 0; --i) {
    hoi_paraInsert(order[i]);
    hoi_paraTop(order[i]);
  }
  return found;
}

void setStartRc(KOZ_PB *pb) {
  if (pb != nullptr) hoi_pbput16(pb, HOI_RC, hoi_pbu16(pb, HOI_SEC_TYPE) == 0 ? 1 : 0);
}

// Brings the group of base to the head of the descriptor list: for a
// target its run of descriptors, for next/previous by moving the head
// descriptors in front of dialogue 1's descriptor until the group leads.
void bringToHead(HOI_DD *base, bool target) {
  HOI_ROOT *root = hoi_cddr();
  if (target) {
    COM_LINK run;
    com_ilink(&run);
    for (COM_LINK *l = root->ddList.next; l != &root->ddList;) {
      COM_LINK *next = l->next;
      if (hoi_ddge_parallel(reinterpret_cast<HOI_DD *>(l)) == base) {
        com_unlink(l);
        com_link(run.prev, l);
      }
      l = next;
    }
    while (run.prev != &run) {
      COM_LINK *l = run.prev;
      com_unlink(l);
      com_link(&root->ddList, l);
    }
    return;
  }
  HOI_DD *one = imainFindDd(1);
  for (int guard = root->openCount + 1; guard > 0; --guard) {
    auto *head = reinterpret_cast<HOI_DD *>(root->ddList.next);
    if (root->ddList.next == &root->ddList || hoi_ddge_parallel(head) == base || head == one) break;
    com_unlink(&head->link);
    if (one != nullptr)
      com_link(one->link.prev, &head->link);
    else
      com_link(root->ddList.prev, &head->link);
  }
}

void switchTo(KOZ_PB *pb, int target, int direction) {
  HOI_DD *frontBase = baseOf(hoi_paraFirst());
  HOI_DD *next = nullptr;
  if (target != 0) {
    next = hoi_ddge_parallel(imainFindDd(target));
    if (next == frontBase) next = nullptr;
  } else if (direction == 1) {
    next = hoi_ddge_nextParallel(frontBase);
  } else if (direction == -1) {
    next = hoi_ddge_prevParallel(frontBase);
  }
  if (next != nullptr && frontBase != nullptr &&
      ((frontBase->flags & HOI_DD_CONFIRMED) != 0 ||
       evt_deactivate_dial(frontBase->refName, frontBase->dialNo, next->refName, next->dialNo) != 2)) {
    frontBase->flags &= static_cast<uint16_t>(~HOI_DD_CONFIRMED);
    bringToHead(next, target != 0);
    comSetVeqStack(next->objStack);
    if (KOZ_PB *block = findBlock(next)) hoi_paraTop(block);
    vth_dial_parallelSwitch(next->dialNo);
  }
  rebuildList();
  setStartRc(pb);
}

void closeRequest(int target) {
  HOI_DD *dd = imainFindDd(target);
  if (dd == nullptr) return;
  if (dd->base == nullptr) {
    KOZ_PB *front = hoi_paraFirst();
    if (baseOf(front) == dd)
      endBlock(front);
    else if (KOZ_PB *block = findBlock(dd))
      endBlock(block);
  } else if (dd->pb != nullptr) {
    KOZ_PB *call = dd->pb;
    hoi_func(0x8003, 0x4000, &call);
  }
}

// Serves the parallel controller's queue until it is empty or a start is
// pending; true when a start is pending.
bool serveQueue() {
  IMain &s = im();
  HOI_MODQ *queue = hoi_ddModQ_para();
  while (hoi_ddModQ_size(queue) > 0) {
    KOZ_PB *pb = hoi_paraFirst();
    char dir[HOI_MODQ_DIRSIZE] = {}, model[HOI_MODQ_MODELSIZE] = {}, ref[HOI_MODQ_REFSIZE] = {};
    TLV_ADM *param = nullptr;
    if (pb != nullptr) {
      hoi_pbput16(pb, HOI_TARGET_DIAL, 0);
      hoi_pbput16(pb, HOI_DIRECTION, 0);
    }
    if (hoi_ddModQ_pullInfo(queue, dir, model, ref, &param, pb) == 0) break;
    if (pb == nullptr) {
      if (model[0] != '\0') {
        copyField(s.start.model, sizeof s.start.model, model, '\0');
        if (dir[0] != '\0') copyField(s.start.dir, sizeof s.start.dir, dir, '\0');
        copyField(s.start.ref, sizeof s.start.ref, ref, '\0');
        s.start.param = param;
        return true;
      }
      if (param != nullptr) tlv_close(param);
      continue;
    }
    const int target = static_cast<int16_t>(hoi_pbu16(pb, HOI_TARGET_DIAL));
    const int direction = static_cast<int16_t>(hoi_pbu16(pb, HOI_DIRECTION));
    if (target != 0 && direction != 0) {
      if (param != nullptr) tlv_close(param);
      closeRequest(target);
    } else if (target != 0 || direction != 0) {
      if (param != nullptr) tlv_close(param);
      switchTo(pb, target, direction);
    } else if (model[0] != '\0') {
      HOI_DD *frontBase = baseOf(pb);
      if (frontBase != nullptr && (frontBase->flags & HOI_DD_CONFIRMED) == 0)
        evt_deactivate_dial(frontBase->refName, frontBase->dialNo, ref, 0);
      else if (frontBase != nullptr)
        frontBase->flags &= static_cast<uint16_t>(~HOI_DD_CONFIRMED);
      copyField(s.start.model, sizeof s.start.model, model, '\0');
      if (dir[0] != '\0') copyField(s.start.dir, sizeof s.start.dir, dir, '\0');
      copyField(s.start.ref, sizeof s.start.ref, ref, '\0');
      s.start.param = param;
      setStartRc(pb);
      return true;
    } else {
      if (param != nullptr) tlv_close(param);
      if (HOI_DD *found = hoi_ddge_refName(ref)) switchTo(pb, found->dialNo, 0);
    }
  }
  return false;
}

void endAll() {
  while (KOZ_PB *front = hoi_paraFirst()) {
    if (HOI_DD *base = hoi_ddge_parallel(hoi_ddge_current())) base->flags |= HOI_DD_NOACTIVATE;
    endBlock(front);
  }
}

// Clean-up of the main: the system soft-key bar, "@veqwin" and the object
// base.
void cleanUp() {
  IMain &s = im();
  if (s.sysBar != nullptr) skh_qdel(s.sysBar);
  s.sysBar = nullptr;
  if (s.winList != nullptr) tlv_close(s.winList);
  s.winList = nullptr;
  if (s.start.param != nullptr) tlv_close(s.start.param);
  s.start.param = nullptr;
  hoi_pclose();
}

}  // namespace

extern "C" {

void hoi_isdata(HOI_ISTART *start) {
  if (start == nullptr) return;
  *start = HOI_ISTART{};
  const bool aobj = com_faopt("aobj") != 0;
  if (aobj || com_faopt("test") != 0) {
    const char *dir = com_genv("VEQ_DIR");
    copyField(start->dir, sizeof start->dir, dir != nullptr ? dir : "veq", '\0');
    copyField(start->model, sizeof start->model, aobj ? "ACTOBJ" : "TEST", '\0');
    return;
  }
  const char *dir = com_genv("VEQ_SDIR");
  if (dir != nullptr && dir[0] == '"')
    copyField(start->dir, sizeof start->dir, dir + 1, '"');
  else
    copyField(start->dir, sizeof start->dir, dir, '\0');
  const char *smod = com_genv("VEQ_SMOD");
  if (smod == nullptr) return;
  if (const char *comma = std::strchr(smod, ',')) {
    const char *m = smod[0] == '"' ? smod + 1 : smod;
    size_t n = static_cast<size_t>(comma - m);
    if (comma < m) n = 0;
    if (n > sizeof start->model - 1) n = sizeof start->model - 1;
    std::memcpy(start->model, m, n);
    start->model[n] = '\0';
    copyField(start->ref, sizeof start->ref, comma + 1, '"');
  } else {
    copyField(start->model, sizeof start->model, smod, '\0');
  }
}

int hoi_iwlist(TLV_ADM *list) {
  HOI_ROOT *root = hoi_cddr();
  if (list == nullptr || root == nullptr) return 0;
  tlv_dall(list);
  int counter = 0, walked = 0;
  for (COM_LINK *l = root->ddList.next; l != &root->ddList && walked < kListLimit; l = l->next, ++walked) {
    auto *dd = reinterpret_cast<HOI_DD *>(l);
    if (dd->base != nullptr || dd->dialNo == 1 || dd->dialNo <= 0) continue;
    ++counter;
    char name[16], no[16];
    bool ok = true;
    std::snprintf(name, sizeof name, "_w%02d_t", counter);
    ok = ok && tlv_witem(list, 0xCE00, name, 3, counter == 1 ? "+1" : "+0") != nullptr;
    std::snprintf(name, sizeof name, "_w%02d_x", counter);
    const size_t refLen = strnlen(dd->refName, sizeof dd->refName - 1);
    const std::string ref(dd->refName, refLen);
    ok = ok && tlv_witem(list, 0xCF00, name, static_cast<int32_t>(ref.size() + 1), ref.c_str()) != nullptr;
    std::snprintf(name, sizeof name, "_w%02d_n", counter);
    std::snprintf(no, sizeof no, "+%d", dd->dialNo);
    ok = ok && tlv_witem(list, 0xCE00, name, static_cast<int32_t>(std::strlen(no) + 1), no) != nullptr;
    if (!ok) return 51;
  }
  return 0;
}

int hoi_imain(HOI_DD *first) {
  IMain &s = im();
  s = IMain{};
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || first == nullptr || first->pb == nullptr) return 97;
  int rc = hoi_popen();
  if (rc != 0) return rc;
  s.winList = tlv_openUsr("@veqwin", 1, 256);
  KOZ_PB *mainPb = first->pb;
  KOZ_PB *call = mainPb;
  hoi_pbput16(mainPb, HOI_RC, static_cast<uint16_t>(hoi_func(0x8000, 0, &call)));
  call = mainPb;
  rc = hoi_func(0x8002, 0x81, &call);
  if (rc != 0) {
    cleanUp();
    return rc;
  }
  hoi_isdata(&s.start);
  hoi_paraNew();

  bool pending = true;
  bool startDialogue = true;
  int result = 0;
  int startMissing = 0;  // the start model named was not found: the runtime's end code
  while (hoi_paraSize() > 0 || pending) {
    int firstCall = 0;
    if (pending) {
      pending = false;
      KOZ_PB *pb = startParallel();
      if (pb == nullptr) {
        endAll();
        result = 51;
        break;
      }
      const int attach = static_cast<int16_t>(hoi_pbu16(pb, HOI_RC));
      if (attach == 20 && startDialogue && s.start.model[0] != '\0' && s.start.model[0] != ' ') {
        // The dialogue still runs (the operator sees the message line), but
        // the runtime could not start what it was asked to.
        std::fprintf(stderr,
                     "veqrun: the start model \"%s\" is not found in the object directory \"%s\""
                     " (VEQ_SMOD in VEQ_SDIR along VEQ_PATH)\n",
                     s.start.model, s.start.dir);
        startMissing = 20;
      }
      startDialogue = false;
      if (attach == 20) {
        firstCall = 1;
      } else if (attach >= 10) {
        std::string text = std::string("Cannot attach DIR: ") + s.start.dir + " OBJ: " +
                           std::string(reinterpret_cast<const char *>(pb->bytes + HOI_SEC),
                                       strnlen(reinterpret_cast<const char *>(pb->bytes + HOI_SEC), 33));
        std::fprintf(stderr, "veqrun: %s (code %d%s)\n", text.c_str(), attach,
                     s.start.dir[0] == '\0' ? "; VEQ_SDIR is not set" : "");
        KOZ_PB *msg = pb;
        showMessage(msg, text, 2);
        endBlock(pb);
        endAll();
        result = attach;
        break;
      }
    }
    KOZ_PB *front = hoi_paraFirst();
    if (front == nullptr) continue;
    const int rcLoop = hoi_iloop(front, front, firstCall);
    const int ext = static_cast<int32_t>(hoi_pbu32(front, HOI_EXT_RC));
    bool serve = rcLoop == 4 && ext == 7;
    if (rcLoop == 4 && ext == 3) {
      endBlock(front);
      serve = hoi_ddModQ_size(hoi_ddModQ_para()) > 0;
      if (!serve) continue;
    }
    if (serve)
      pending = serveQueue();
    else
      endAll();
  }

  hoi_paraDelete();
  call = mainPb;
  hoi_func(0x8003, 4, &call);
  call = mainPb;
  hoi_func(0x8001, 0, &call);
  cleanUp();
  return result != 0 ? result : startMissing;
}

int hoi_iloop(KOZ_PB *block, KOZ_PB *result, int first) {
  KOZ_PB *pb = block;
  if (pb == nullptr) return 90;
  uint32_t sub = first != 0 ? 0x10000 : 0;
  int rc = 0;
  for (;;) {
    rc = hoi_func(0x400A, sub, &pb);
    const int ext = static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC));
    const int keyType = pb->bytes[HOI_KEY_TYPE];
    const int keyVal = pb->bytes[HOI_KEY_VAL];
    if ((rc == 4 && (ext == 7 || ext == 3 || ext == 5)) || (rc == 3 && keyType == 8 && keyVal == 15)) break;
    if (rc == 1 || rc == 2 || (rc == 0 && keyType <= 22)) {
      sub = 0;
      continue;
    }
    char part[160];
    std::string text = "STEP: " + currText("!stepid");
    std::snprintf(part, sizeof part, " RC: %d", rc);
    text += part;
    if (rc != 3) {
      std::snprintf(part, sizeof part, " EXTRC: %d", ext);
      text += part;
    }
    int nextRc = 0;
    uint32_t nextSub = 0x4000;
    switch (rc) {
      case 0:
      case 3:
        std::snprintf(part, sizeof part, " KEY TYPE: %d KEY VALUE: %d  User defined key", keyType, keyVal);
        text += part;
        if (rc == 3) nextRc = 3;
        break;
      case 4:
        std::snprintf(part, sizeof part, " EXIT: %d  Exit encountered", hoi_pbu16(pb, HOI_EXIT_NO));
        text += part;
        if (ext == 0) nextRc = 4;
        break;
      case 20:
      case 27:
        text += " DIR: " + currText("!file") + " OBJ: " + currText("!obj") +
                (rc == 20 ? "  Object not found" : "  Wrong object");
        nextSub = 0x802;
        break;
      case 81:
        text += " DOC: " + currText("!doc") + "  Document error";
        nextSub = 0x802;
        break;
      default: nextSub = 0x802; break;
    }
    hoi_pbput16(pb, HOI_CUR_ROW, 1);
    std::memset(pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(pb->bytes + HOI_SEC, "HOI_SK", 6);
    showMessage(pb, text, 0x402);
    if (pb->bytes[HOI_KEY_TYPE] == 8 && pb->bytes[HOI_KEY_VAL] == 15) {
      rc = static_cast<int16_t>(hoi_pbu16(pb, HOI_RC));
      break;
    }
    hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(nextRc));
    pb->bytes[HOI_KEY_TYPE] = static_cast<uint8_t>(keyType);
    pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(keyVal);
    sub = nextSub;
  }
  if (result != nullptr) {
    hoi_pbput16(result, HOI_RC, hoi_pbu16(pb, HOI_RC));
    hoi_pbput32(result, HOI_EXT_RC, hoi_pbu32(pb, HOI_EXT_RC));
    hoi_pbput16(result, HOI_EXIT_NO, hoi_pbu16(pb, HOI_EXIT_NO));
  }
  return rc;
}

}  // extern "C"
