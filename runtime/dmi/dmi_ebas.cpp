// VEQ-Basic code of steps and boxes: the guard, pre-step and post-step
// procedures, the procedures of dialog boxes, the sect statement, and the
// lookup of a model subroutine called with gosub. A Basic error message is
// shown to the operator, who goes on, leaves through the exit question, or
// ends the step level.
//
// Code items are stored in the byte order they were compiled in; the first
// run converts one in place to the machine's order and sets bit 0 of its
// Nid, so that every later run (and every gosub to it) uses it as it
// stands.
#include <cstring>

#include <cstdint>
#include <string>

#include "veq/bas_expr.h"
#include "veq/bas_ip.h"
#include "veq/bind_fih.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_run.h"
#include "veq/dmi_tdeb.h"
#include "veq/eui.h"
#include "veq/mlh_msg.h"
#include "veq/pcconv.h"
#include "veq/slh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

const char *kCodeItem[] = {"g", "p", "q", "s"};
const char *kKindText[] = {"Guard", "Pre step", "Post step", "Pre Section"};

// The keys that acknowledge a Basic error message.
const uint8_t kAckKeys[] = {8, 5, 8, 7, 8, 9, 8, 15, 3, 24};

// Waits for the acknowledgement through the message line, in the current
// section's window when there is one.
int messageLineAck(uint8_t *keyType, uint8_t *keyValue) {
  SSM_SD *sd = nullptr;
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr) ssm_cfps(root->cur, nullptr, nullptr, &sd);
  return mlh_ack(static_cast<int32_t>(sizeof kAckKeys), kAckKeys, keyType, keyValue, 0, nullptr, nullptr);
}

DMI_ACKFN g_ack = nullptr;

void acknowledge(uint8_t *keyType, uint8_t *keyValue) {
  if (g_ack != nullptr) g_ack(keyType, keyValue);
  else messageLineAck(keyType, keyValue);
}

// The sect statement: statement handler form of dmi_bsect.
int sectHook(BAS_STATE *state, const uint8_t *, int) {
  return static_cast<int>(reinterpret_cast<intptr_t>(dmi_bsect(state)));
}

// Subroutines of a model that call themselves without end would grow the
// interpreter's frames until memory runs out: beyond this nesting a lookup
// finds nothing, and the gosub fails as one to a missing routine does.
constexpr int kMaxNesting = 256;

int nesting() {
  if (bas_root == nullptr || bas_root->run == nullptr) return 0;
  int n = 0;
  const COM_LINK *head = &bas_root->run->frames;
  for (const COM_LINK *l = head->next; l != nullptr && l != head && n <= kMaxNesting; l = l->next) ++n;
  return n;
}

// Converts a code item once: bit 0 of its Nid marks it done.
void prepare(const dmi::Item &code) {
  if ((code.at[1] & 1) != 0) return;
  const auto len = static_cast<uint32_t>(code.end - code.value);
  if (len > 0) com_pcbas(code.value, len);
  code.at[1] = static_cast<uint8_t>(code.at[1] | 1);
}

// The code item of a kind inside a step item; false when there is none.
bool codeOf(uint8_t *stepItem, const uint8_t *limit, int kind, dmi::Item *out) {
  dmi::Item step;
  if (!dmi::item(stepItem, limit, &step) || !step.constr()) return false;
  const char *name = kCodeItem[kind >= 0 && kind <= 2 ? kind : 3];
  return dmi::find(step.value, step.end, name, out) && !out->constr();
}

}  // namespace

extern "C" {

int dmi_ebas(HOI_DD *dd, uint8_t *stepItem, int kind) {
  DMI_STATE *st = dmi::state(dd);
  dmi_global->exitCode = 0;
  dmi::Item code;
  if (st == nullptr || !codeOf(stepItem, dmi::modelEnd(st), kind, &code) || code.end == code.value) {
    if (st != nullptr) st->debugText.clear();
    return 0;
  }
  prepare(code);
  BasicParamBlock pb{};
  pb.codeStart = code.value;
  pb.codeEnd = code.end;
  pb.dial = dmi::dial(dd);
  pb.sect = pb.dial;
  pb.step = st->attr;
  pb.sectHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(sectHook));
  pb.gosubHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dmi_bgos));
  pb.dialNo = dd->dialNo;
  pb.progName = st->objDir.c_str();
  pb.keyType = &dd->pb->bytes[HOI_KEY_TYPE];
  pb.keyValue = &dd->pb->bytes[HOI_KEY_VAL];
  // The Basic debugger follows status indicator 8, unless the model asks
  // to run without it; its user text names the procedure and the step.
  const bool debug = slh_switch(4, 8) == 1 && st->noBasDebug == 0;
  pb.debug = debug ? 1 : 0;
  std::string userText;
  if (debug) {
    userText = std::string(kKindText[kind >= 0 && kind <= 2 ? kind : 3]) + " step = " +
               (st->debugText.empty() ? dmi::stepName(stepItem) : st->debugText);
    pb.userData = const_cast<char *>(userText.c_str());
  }
  st->debugText.clear();
  dmi_global->lastUserText = userText;
  const bool model = (kind == 0 || kind == 2) && slh_switch(4, 9) == 1;
  const char *base = hoi_cddr() != nullptr && hoi_cddr()->objBase != nullptr ? hoi_cddr()->objBase : "";
  const uint8_t oldKind = dmi_global->basKind;
  HOI_DD *oldRunning = dmi_global->running;
  for (;;) {
    if (model) dmi_tdeb(0, st, base, dmi_global->option + 8);
    dmi_global->basKind = static_cast<uint8_t>(kind);
    dmi_global->running = dd;
    bas_ip(&pb);
    dmi_global->basKind = oldKind;
    dmi_global->running = oldRunning;
    if (model) dmi_tdeb(0, st, base, dmi_global->option + 16);
    dd->pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(dd->pb->bytes[HOI_KEY_VAL] & 0x7F);
    dmi_global->exitCode = pb.exitCode;
    if (pb.state != BAS_ST_ERR && pb.state != BAS_ST_WARN) break;
    // An error message: the operator goes on, leaves through the exit
    // question, or ends the step level.
    if ((pb.basicErr & 0x40) != 0) vth_bekb(1);
    const uint32_t attr = (pb.basicErr & 0x80) != 0 ? pb.msgAttr : vth_xtat(static_cast<uint8_t>(pb.basicErr));
    mlh_write(attr, pb.msgText != nullptr ? pb.msgText : "", 8);
    uint8_t kt = 0, kv = 0;
    acknowledge(&kt, &kv);
    mlh_umera();
    kv = static_cast<uint8_t>(kv & 0x7F);
    if (kt == 8 && kv == 15) {
      if (eui_exit(dd->pb) == 1) {
        pb.state = BAS_ST_ERR;
        dmi::setRc(dd, 3);
        dd->pb->bytes[HOI_KEY_TYPE] = kt;
        dd->pb->bytes[HOI_KEY_VAL] = kv;
        break;
      }
      continue;  // declined: the procedure runs again
    }
    if (kt == 8 && kv == 5) {
      pb.state = 0;
    } else if (kt == 8 && (kv == 9 || kv == 7)) {
      dmi_ikey(dd, 63);
      pb.state = 0;
    }
    break;
  }
  switch (pb.state) {
    case BAS_ST_KEY:
      dmi_ikey(dd, dd->pb->bytes[HOI_KEY_VAL]);
      return 0;
    case BAS_ST_STOPDATA: return 0;
    default: return pb.state;
  }
}

int dmi_basic(const SDP_ITEM *procedure, const char *userText, uint8_t *keyType, uint8_t *keyValue, KOZ_PB *,
              TLV_ADM *dial, TLV_ADM *data, HOI_DD *dd, const char *progName) {
  if (procedure == nullptr) return 0;
  const uint32_t len = sdp_dlength(procedure);
  const auto *start = reinterpret_cast<const uint8_t *>(sdp_data(procedure));
  if (start == nullptr || len == 0) return 0;
  BasicParamBlock pb{};
  pb.codeStart = start;
  pb.codeEnd = start + len;
  pb.dial = dial;
  pb.sect = data;
  pb.step = data;
  pb.sectHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(sectHook));
  pb.dialNo = dd != nullptr ? dd->dialNo : 0;
  pb.progName = progName != nullptr ? progName : "";
  pb.keyType = keyType;
  pb.keyValue = keyValue;
  pb.userData = const_cast<char *>(userText);
  pb.debug = slh_switch(4, 8) == 1 && dmi_global != nullptr && dmi_global->dbProt == 0 ? 1 : 0;
  if (dmi_global != nullptr) dmi_global->lastUserText = userText != nullptr ? userText : "";
  bas_ip(&pb);
  if (keyValue != nullptr) *keyValue = static_cast<uint8_t>(*keyValue & 0x7F);
  switch (pb.state) {
    case BAS_ST_KEY:
      dmi_ikey(dd, keyValue != nullptr ? *keyValue : 0);
      return 0;
    case BAS_ST_ERR: case BAS_ST_WARN: case BAS_ST_STOPDATA: return 0;
    default: return pb.state;
  }
}

void *dmi_bsect(void *state) {
  auto *s = static_cast<BAS_STATE *>(state);
  if (const int e = bas_expr(s)) return reinterpret_cast<void *>(static_cast<intptr_t>(e));
  const BAS_VALUE *v = s->result;
  if (v == nullptr || v->text == nullptr || v->length == 0) return nullptr;
  const std::string name(v->text, v->length);
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  const char *dir = dd != nullptr ? dd->dirPath : nullptr;
  int32_t *status = nullptr;
  fih_PreFetch(&status, 'S', name.c_str(), dir != nullptr ? dir : "");
  return nullptr;
}

DMI_ACKFN dmi_setack(DMI_ACKFN fn) {
  DMI_ACKFN old = g_ack;
  g_ack = fn;
  return old;
}

int dmi_bgos(const char *name, const uint8_t **code, int32_t *length) {
  *code = nullptr;
  *length = 0;
  if (dmi_global == nullptr || name == nullptr) return 0;
  DMI_STATE *st = dmi::state(dmi_global->running);
  if (st == nullptr || st->obj == nullptr || nesting() > kMaxNesting) return 0;
  dmi::Item obj;
  if (!dmi::item(st->obj, st->obj + st->objSize, &obj) || !obj.constr()) return 0;
  dmi::Item top;
  for (uint8_t *p = obj.value; p < obj.end; p += top.span) {
    if (!dmi::item(p, obj.end, &top)) return 0;
    if (top.name == nullptr || std::strcmp(top.name, name) != 0) continue;
    dmi::Item c;
    if (!codeOf(p, obj.end, dmi_global->basKind, &c)) return 0;
    prepare(c);
    *code = c.value;
    *length = static_cast<int32_t>(c.end - c.value);
    return 0;
  }
  return 0;
}

}  // extern "C"
