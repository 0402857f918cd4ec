// The control step (type 25): makes the step's plug-in control on the
// first call and runs it until it ends, handing its notifications to the
// interpreter's end-of-input outcomes and its clicks to the step's event
// subroutine.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_osd.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_e25.h"
#include "veq/dmi_run.h"
#include "veq/evt.h"
#include "veq/gtc_rt.h"
#include "veq/hoi_item.h"
#include "veq/skh.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"

namespace {

constexpr int kMaxKeyRounds = 20;

int16_t number(TLV_ADM *attr, const char *name) {
  const char *v = dmi_egref(attr, name, nullptr, 0);
  if (v == nullptr) return -1;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end == v || n < -32768 || n > 32767 ? -1 : static_cast<int16_t>(n);
}

// "buffer.item" in a named buffer, else the item in the fallback buffer.
void splitRef(const char *ref, TLV_ADM *fallback, TLV_ADM **buffer, std::string *item) {
  *buffer = fallback;
  *item = ref;
  if (const char *dot = std::strchr(ref, '.')) {
    if (TLV_ADM *b = tlv_gbid(std::string(ref, dot).c_str(), 0, 0)) {
      *buffer = b;
      *item = dot + 1;
    }
  }
}

int onEvent(int event) {
  gtc_event(gtc_current(), event);
  return 0;
}

// The strings the start record points into.
struct Start {
  GTC_START rec{};
  std::string pp, fp, cu, ti, rfBuf, rfItem, rn, tm;
};

void readStart(HOI_DD *dd, TLV_ADM *attr, Start &s) {
  auto text = [&](const char *n, std::string &out) {
    const char *v = dmi_egref(attr, n, nullptr, 0);
    out = v ? v : "";
    return v != nullptr;
  };
  s.rec.ctlDll = text("pp", s.pp) ? s.pp.c_str() : nullptr;
  s.rec.frmDll = text("fp", s.fp) ? s.fp.c_str() : nullptr;
  std::string cu;
  if (text("cu", cu)) {
    TLV_ADM *b = nullptr;
    std::string item;
    splitRef(cu.c_str(), std::strchr(cu.c_str(), '.') ? dmi::dial(dd) : attr, &b, &item);
    const char *v = b ? hoi_itext(b, item.c_str()) : nullptr;
    if (v) {
      s.cu = v;
      s.rec.current = s.cu.c_str();
    }
  }
  s.rec.x = number(attr, "wx");
  s.rec.y = number(attr, "wy");
  s.rec.cx = number(attr, "ww");
  s.rec.cy = number(attr, "wh");
  std::string bu;
  if (text("bu", bu)) s.rec.bufferId = reinterpret_cast<intptr_t>(tlv_gbid(bu.c_str(), 0, 0));
  if (text("ti", s.ti)) s.rec.title = s.ti.c_str();
  std::string rf;
  if (text("rf", rf)) {
    TLV_ADM *b = nullptr;
    splitRef(rf.c_str(), dmi::dial(dd), &b, &s.rfItem);
    const char *name = b ? tlv_admBufName(b) : nullptr;
    s.rfBuf = name ? name : "dial";
    s.rec.contentsBuffer = s.rfBuf.c_str();
    s.rec.contentsItem = s.rfItem.c_str();
  } else if (text("rn", s.rn)) {
    s.rec.objectName = s.rn.c_str();
  }
  std::string ex;
  s.rec.suppressClick = text("ex", ex) && ex == "ye";
  const char *tm = dmi_egref(attr, "tm", nullptr, 0);
  s.tm = dmi_e25_workFile(tm, osd_tmpdir());
  s.rec.workFile = s.tm.c_str();
}

}  // namespace

std::string dmi_e25_workFile(const char *tm, const char *tmpdir) {
  std::string dir = tmpdir ? tmpdir : "/tmp";
  std::string path;
  if (!tm)
    path = dir + "/_veqgraf.box";
  else if (!*tm)
    path = dir + "/";
  else if (tm[0] == '/' || tm[0] == '\\' || (tm[1] == ':'))
    path = tm;
  else
    path = dir + "/" + tm;
  // Separators become '\'; "." and ".." components are folded.
  for (char &c : path)
    if (c == '/') c = '\\';
  std::string prefix;
  size_t at = 0;
  if (path.size() >= 2 && path[1] == ':') {
    prefix = path.substr(0, 2);
    at = 2;
  }
  bool rooted = at < path.size() && path[at] == '\\';
  bool trailing = !path.empty() && path.back() == '\\';
  std::vector<std::string> parts;
  size_t p = at;
  while (p <= path.size()) {
    size_t e = path.find('\\', p);
    if (e == std::string::npos) e = path.size();
    std::string part = path.substr(p, e - p);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    p = e + 1;
  }
  std::string out = prefix + (rooted ? "\\" : "");
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  if (trailing && !parts.empty()) out += '\\';
  return out;
}

extern "C" {

int dmi_e25_event(int event) { return onEvent(event); }

int dmi_e25_cr(HOI_DD *dd, DMI_FRAME *frame) {
  DMI_STATE *st = dmi::state(dd);
  const int phase = dmi::beginWork(dd, frame);
  if (phase == DMI_PH_EXEC) {
    skh_displ();
    Start s;
    readStart(dd, st->attr, s);
    frame->ctlObj = gtc_init(&s.rec);
    if (!frame->ctlObj) {
      hoi_pbput32(dd->pb, HOI_EXT_RC, 2);
      return 95;
    }
  }
  auto *obj = static_cast<GTC_OBJ *>(frame->ctlObj);
  if (!obj) return 95;
  for (;;) {
    VTH_EVPROC oldCb = vth_evme_callBack(dmi_e25_event);
    const int32_t oldExit = vth_evme_exit(1), oldMenu = vth_evme_menu(3);
    intptr_t reason = 0;
    const int result = gtc_execute(obj, &reason, vth_active());
    vth_evme_callBack(oldCb);
    vth_evme_exit(oldExit);
    vth_evme_menu(oldMenu);
    if (result > 1) {
      hoi_pbput32(dd->pb, HOI_EXT_RC, static_cast<uint32_t>(result));
      return 95;
    }
    if (result == 0 || reason == 0) {
      st->stop = 0;
      frame->phase = DMI_PH_EXIT;
      frame->status = 0;
      return 0;
    }
    int outcome = 0, eventKind = 0;
    uint8_t keyType = 0, keyValue = 0;
    switch (reason) {
      case 1: outcome = dmi_eret_exit(dd, frame, &keyType, &keyValue); break;
      case 2: outcome = dmi_eret_cancel(dd, frame, &keyType, &keyValue); break;
      case 3: outcome = dmi_eret_menu(dd, frame, &keyType, &keyValue); break;
      case 15: outcome = dmi_eret_help(dd, frame, &keyType, &keyValue, nullptr); break;
      case 4: eventKind = 1; break;
      case 5: eventKind = 2; break;
      case -2:
        if (dmi::requestQueued()) return dmi::leaveForRequest(dd, frame);
        return static_cast<int>(gtc_error(obj));
      case -3: {
        int t = 0, v = 0;
        if (vth_evme_takeKey(&t, &v) != 0) {
          keyType = static_cast<uint8_t>(t);
          keyValue = static_cast<uint8_t>(v);
          outcome = 2;
        }
        break;
      }
      default: break;
    }
    if (eventKind != 0) {
      const char *ac = dmi_egref(st->attr, "ac", nullptr, 0);
      int r = ac ? evt_creator(ac, eventKind) : 0;
      if (r != 2 && dmi::requestQueued()) return dmi::leaveForRequest(dd, frame);
    } else {
      for (int i = 0; outcome == 2 && i < kMaxKeyRounds; ++i)
        outcome = dmi_eret_key(dd, frame, &keyType, &keyValue, nullptr);
    }
    if (dmi::requestQueued()) return dmi::leaveForRequest(dd, frame);
    if (outcome != 0) return dmi::rc(dd);
  }
}

}  // extern "C"
