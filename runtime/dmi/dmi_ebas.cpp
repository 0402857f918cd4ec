// VEQ-Basic code of steps: the guard, pre-step and post-step procedures
// run through the interpreter, and the lookup of a model subroutine called
// with gosub.
//
// Code items are stored in the byte order they were compiled in; the first
// run converts one in place to the machine's order and sets bit 0 of its
// Nid, so that every later run (and every gosub to it) uses it as it
// stands.
#include <cstring>

#include "veq/bas_ip.h"
#include "veq/dmi_run.h"
#include "veq/pcconv.h"

namespace {

const char *kCodeItem[] = {"g", "p", "q", "s"};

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
    st->debugText.clear();
    return 0;
  }
  prepare(code);
  BasicParamBlock pb{};
  pb.codeStart = code.value;
  pb.codeEnd = code.end;
  pb.dial = dmi::dial(dd);
  pb.sect = pb.dial;
  pb.step = st->attr;
  pb.gosubHook = reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(dmi_bgos));
  pb.dialNo = dd->dialNo;
  pb.progName = st->objDir.c_str();
  pb.keyType = &dd->pb->bytes[HOI_KEY_TYPE];
  pb.keyValue = &dd->pb->bytes[HOI_KEY_VAL];
  pb.debug = 0;
  const uint8_t oldKind = dmi_global->basKind;
  HOI_DD *oldRunning = dmi_global->running;
  dmi_global->basKind = static_cast<uint8_t>(kind);
  dmi_global->running = dd;
  bas_ip(&pb);
  dmi_global->basKind = oldKind;
  dmi_global->running = oldRunning;
  dd->pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(dd->pb->bytes[HOI_KEY_VAL] & 0x7F);
  dmi_global->exitCode = pb.exitCode;
  st->debugText.clear();
  switch (pb.state) {
    case BAS_ST_KEY:
      dmi_ikey(dd, dd->pb->bytes[HOI_KEY_VAL]);
      return 0;
    case BAS_ST_STOPDATA: return 0;
    default: return pb.state;
  }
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
