// The step-type table: five handlers per type (next, exit, execute,
// continue, return) and the keeps-end-of-step-action flag, with the two
// default rows: the leaf row of steps without children and the node row of
// steps that walk their children (the sequence uses it alone).
//
// Types without handlers of their own take the leaf row: such a step is
// passed over with its children.
#include <array>
#include <cstring>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_e21.h"
#include "veq/dmi_e25.h"
#include "veq/dmi_run.h"
#include "veq/gtc_rt.h"
#include "veq/stk_veq.h"

namespace {

using dmi::Item;

// Leaf row.
int ndl(HOI_DD *dd, DMI_FRAME *f) {
  dmi::state(dd)->stage = DMI_ST_STEP;
  f->phase = DMI_PH_EXIT;
  return 0;
}
int xdl(HOI_DD *, DMI_FRAME *f) {
  f->phase = DMI_PH_RET;
  return 0;
}
int edl(HOI_DD *, DMI_FRAME *f) {
  f->phase = DMI_PH_EXIT;
  return 0;
}
int rdl(HOI_DD *dd, DMI_FRAME *f) { return dmi_rdl(dd, f); }

// Node row.
int edn(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f->saved == nullptr) {
    f->saved = dmi_attrCopy(st);
    if (f->saved == nullptr) {
      st->stop = 1;
      f->status = 4;
      return DMI_RC_NOMEM;
    }
  }
  st->stage = DMI_ST_NEXT;
  return 0;
}

int ndn(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (f == nullptr) {
    dmi::setRc(dd, 4);
    hoi_pbput32(dd->pb, HOI_EXT_RC, 3);
    st->stop = 1;
    return 4;
  }
  // A sub-model's steps ran beneath their own sequence or dialogue start:
  // when the step is next again they are done.
  if (f->type == DMI_T_SUBMODEL) f->childrenDone = 1;
  if (f->child != nullptr) dmi_strt(dd, f->child);
  if (f->childrenDone == 0) {
    if (uint8_t *next = dmi_nextChild(dd, f)) {
      f->child = next;
      st->cursor = next;
      st->stage = DMI_ST_CPAT;
      return 0;
    }
  }
  if (f->type == DMI_T_SUBMODEL) dmi_smParent(dd, f);
  tlv_dall(st->attr);
  if (f->saved != nullptr) tlv_cprepl(f->saved, st->attr);
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  st->stage = DMI_ST_STEP;
  f->phase = DMI_PH_EXIT;
  f->childrenDone = 0;
  return 0;
}

int xdn(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  if (tlv_sitem(st->attr, TLV_BYTES, "eo") == nullptr && f->eos[0] != '\0')
    tlv_wapp(st->attr, TLV_TEXT, "eo", static_cast<int32_t>(std::strlen(f->eos) + 1), f->eos);
  f->phase = DMI_PH_RET;
  return 0;
}

int cdn(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  st->stage = DMI_ST_NEXT;
  st->stop = 0;
  f->child = nullptr;
  return 0;
}

int rdn(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  st->cursor = f->item;
  st->depth = static_cast<uint16_t>(f->depth - st->base);
  st->type = f->type;
  return dmi_rdl(dd, f);
}

int r25(HOI_DD *dd, DMI_FRAME *f) { return dmi_r25_cr(dd, f); }
int n02(HOI_DD *dd, DMI_FRAME *f) { return dmi_n02_se(dd, f); }
int x02(HOI_DD *dd, DMI_FRAME *f) { return dmi_x02_se(dd, f); }
int e02(HOI_DD *dd, DMI_FRAME *f) { return dmi_e02_se(dd, f); }
int r02(HOI_DD *dd, DMI_FRAME *f) { return dmi_r02_se(dd, f); }
int e22(HOI_DD *dd, DMI_FRAME *f) { return dmi_e22_li(dd, f); }
int e18(HOI_DD *dd, DMI_FRAME *f) { return dmi_e18_fu(dd, f); }
int e17(HOI_DD *dd, DMI_FRAME *f) { return dmi_e17_in(dd, f); }
int r22(HOI_DD *dd, DMI_FRAME *f) { return dmi_r22_li(dd, f); }
int n03(HOI_DD *dd, DMI_FRAME *f) { return dmi_n03_it(dd, f); }
int e10(HOI_DD *dd, DMI_FRAME *f) { return dmi_e10_ex(dd, f); }
int e06(HOI_DD *dd, DMI_FRAME *f) { return dmi_e06_sm(dd, f); }
int r06(HOI_DD *dd, DMI_FRAME *f) { return dmi_r06_sm(dd, f); }
int e03(HOI_DD *dd, DMI_FRAME *f) { return dmi_e03_it(dd, f); }
int r03(HOI_DD *dd, DMI_FRAME *f) { return dmi_r03_it(dd, f); }
int e00(HOI_DD *dd, DMI_FRAME *f) { return dmi_e00_sd(dd, f); }
int r00(HOI_DD *dd, DMI_FRAME *f) { return dmi_r00_sd(dd, f); }
int e01(HOI_DD *dd, DMI_FRAME *f) { return dmi_e01_ed(dd, f); }
int e04(HOI_DD *dd, DMI_FRAME *f) { return dmi_e04_bm(dd, f); }
int e24(HOI_DD *dd, DMI_FRAME *f) { return dmi_e24_db(dd, f); }
int r24(HOI_DD *dd, DMI_FRAME *f) { return dmi_r24_db(dd, f); }
int e07(HOI_DD *dd, DMI_FRAME *f) { return dmi_e07_ds(dd, f); }
int e08(HOI_DD *dd, DMI_FRAME *f) { return dmi_e08_ts(dd, f); }
int e09(HOI_DD *dd, DMI_FRAME *f) { return dmi_e09_ps(dd, f); }
int r07(HOI_DD *dd, DMI_FRAME *f) { return dmi_r07_ds(dd, f); }
int e21(HOI_DD *dd, DMI_FRAME *f) { return dmi_e21_ho(dd, f); }
int e25(HOI_DD *dd, DMI_FRAME *f) { return dmi_e25_cr(dd, f); }

const DMI_HANDLER kLeaf[5] = {ndl, xdl, edl, edl, rdl};
const DMI_HANDLER kNode[5] = {ndn, xdn, edn, cdn, rdn};
const DMI_HANDLER kStart[5] = {ndn, xdn, e00, cdn, r00};
const DMI_HANDLER kEnd[5] = {ndl, xdl, e01, e01, rdl};
const DMI_HANDLER kControl[5] = {ndl, xdl, e25, e25, r25};
const DMI_HANDLER kBitmap[5] = {ndl, xdl, e04, e04, rdl};
const DMI_HANDLER kDbox[5] = {ndl, xdl, e24, e24, r24};
const DMI_HANDLER kIter[5] = {n03, xdn, e03, e03, r03};
const DMI_HANDLER kSelect[5] = {n02, x02, e02, e02, r02};
const DMI_HANDLER kBuffer[5] = {ndl, xdl, e21, edl, rdl};
const DMI_HANDLER kList[5] = {ndl, x02, e22, e22, r22};
const DMI_HANDLER kData[5] = {ndl, xdl, e07, e07, r07};
const DMI_HANDLER kText[5] = {ndl, xdl, e08, e08, rdl};
const DMI_HANDLER kPlain[5] = {ndl, xdl, e09, e09, rdl};
const DMI_HANDLER kFunction[5] = {ndl, xdl, e18, e18, rdl};
const DMI_HANDLER kInput[5] = {ndl, xdl, e17, e17, rdl};
const DMI_HANDLER kExtern[5] = {ndl, xdl, e10, edl, rdl};
const DMI_HANDLER kSubModel[5] = {ndn, xdn, e06, e06, r06};

// Types 2, 3 and 6 keep their end-of-step action; 0 and 5 as well.
const std::array<DMI_STYPE, DMI_TYPES> kBuiltIn = {{
    {kStart, 1},  {kEnd, 0},   {kSelect, 1}, {kIter, 1}, {kBitmap, 0},  {kNode, 1}, {kSubModel, 1},
    {kData, 0},   {kText, 0},  {kPlain, 0},  {kExtern, 0}, {kLeaf, 0},  {kLeaf, 0}, {kLeaf, 0},
    {kLeaf, 0},   {kLeaf, 0},  {kLeaf, 0},   {kInput, 0}, {kFunction, 0}, {kLeaf, 0}, {kLeaf, 0},
    {kBuffer, 0}, {kList, 0},  {kLeaf, 0},   {kDbox, 0}, {kControl, 0},
}};

std::array<DMI_STYPE, DMI_TYPES> kTable = kBuiltIn;

// One letter per type, code page 850 (0xAB is the one-half sign).
constexpr char kLetters[DMI_TYPES + 1] = "{}?*G(<DTPE@@@@@@IF\xAB" "BHL@BC";

}  // namespace

extern "C" {

const DMI_STYPE *dmi_stab(int type) {
  return type >= 0 && type < DMI_TYPES ? &kTable[static_cast<size_t>(type)] : nullptr;
}

int dmi_setstab(int type, const DMI_HANDLER *row) {
  if (type < 0 || type >= DMI_TYPES) return DMI_RC_EMPTY;
  kTable[static_cast<size_t>(type)].row = row != nullptr ? row : kBuiltIn[static_cast<size_t>(type)].row;
  return 0;
}

char dmi_stype(int type) { return type >= 0 && type < DMI_TYPES ? kLetters[type] : '@'; }

int dmi_call(HOI_DD *dd, DMI_FRAME *frame, int phase) {
  const DMI_STYPE *t = dmi_stab(frame != nullptr ? static_cast<int>(frame->type) : static_cast<int>(DMI_T_SEQ));
  if (t == nullptr || phase < 0 || phase > 4) return DMI_RC_BADOBJ;
  return t->row[phase](dd, frame);
}

void dmi_step_setState(DMI_FRAME *frame, int phase, int) {
  if (frame != nullptr) frame->phase = static_cast<uint8_t>(phase);
}

TLV_ADM *dmi_attrCopy(DMI_STATE *st) {
  const int32_t size = tlv_mxesiz(st->attr) + 4;
  TLV_ADM *copy = tlv_open(nullptr, size, 0, nullptr, 0, nullptr);
  if (copy == nullptr) return nullptr;
  if (tlv_cprepl(st->attr, copy) != 0) {
    tlv_close(copy);
    return nullptr;
  }
  return copy;
}

uint8_t *dmi_nextChild(HOI_DD *dd, DMI_FRAME *f) {
  DMI_STATE *st = dmi::state(dd);
  // The next item behind the cursor whose depth is not greater than the
  // child level: a child when it lies deeper than the frame.
  const uint16_t level = static_cast<uint16_t>(st->depth + 1);
  uint8_t *end = dmi::modelEnd(st);
  Item cur;
  if (st->cursor == nullptr || !dmi::item(st->cursor, end, &cur)) return nullptr;
  Item it;
  for (uint8_t *p = st->cursor + cur.span; p < end; p += it.span) {
    if (!dmi::item(p, end, &it)) break;
    if (it.nid() <= level) return st->base + p[1] > f->depth ? p : nullptr;
  }
  return nullptr;
}

int dmi_rdl(HOI_DD *dd, DMI_FRAME *f) {
  com_unlink(&f->link);
  dmi_ecdrop(dd, f);  // closes the saved attribute buffer as well
  dmi::state(dd)->stage = DMI_ST_POST;
  return 0;
}

int dmi_r25_cr(HOI_DD *dd, DMI_FRAME *f) {
  gtc_exit(static_cast<GTC_OBJ *>(f->ctlObj));
  f->ctlObj = nullptr;
  return dmi_rdl(dd, f);
}

}  // extern "C"
