// The section-editor table: one row per section type, its fifteen editor
// operations and four sizes (grow step, default rows, default maximum rows,
// default width). Interface: veq/ssm_rec.h.
//
// A test or a program may put an editor of its own in a row (ssm_esetrow).
#include <array>
#include <cstddef>

#include "veq/bpe.h"
#include "veq/dse.h"
#include "veq/lme.h"
#include "veq/pse.h"
#include "veq/rle.h"
#include "veq/ssm_rec.h"
#include "veq/tse.h"

namespace {

constexpr int kEmptySlot = 99;

int zero() { return 0; }
int newsec0(KOZ_PB *, TLV_ADM *, SSM_SD *, const char *) { return 0; }
int deatt0(SSM_SD *, TLV_ADM *) { return 0; }
int oldsec0(KOZ_PB *, TLV_ADM *, SSM_SD *) { return 0; }
int displ0(SSM_SD *, int, int) { return 0; }
int io0(KOZ_PB *, TLV_ADM *, SSM_SD *, TLV_ADM *) { return 0; }
int del0(SSM_SD *) { return 0; }
int buf0(SSM_SD *, TLV_ADM *) { return 0; }
int ptunit0(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return 0; }
int newsec(KOZ_PB *, TLV_ADM *, SSM_SD *, const char *) { return kEmptySlot; }
int deatt(SSM_SD *, TLV_ADM *) { return kEmptySlot; }
int oldsec(KOZ_PB *, TLV_ADM *, SSM_SD *) { return kEmptySlot; }
int displ(SSM_SD *, int, int) { return kEmptySlot; }
int io(KOZ_PB *, TLV_ADM *, SSM_SD *, TLV_ADM *) { return kEmptySlot; }
int del(SSM_SD *) { return kEmptySlot; }
int buf(SSM_SD *, TLV_ADM *) { return kEmptySlot; }
int ptunit(SSM_SD *, TLV_ADM *, uint16_t, const char *, int) { return kEmptySlot; }

constexpr std::array<SSM_EROW, SSM_ESIZ> kBuiltIn{{
    {&dse_ftab, 1, 1, 0, 0},       // data
    {&pse_ftab, 1, 1, 100, 78},    // plain rows
    {&lme_ftab, 1, 1, 0, 0},       // list
    {&tse_ftab, 1, 1, 180, 78},    // text
    {&rle_ftab, 0, 0, 0, 0},       // ruler
    {&bpe_ftab, 1, 1, 1, 0},       // separator bar
    {&ssm_noedit, 0, 0, 0, 0},     // empty type
}};

std::array<const SSM_EROW *, SSM_ESIZ> g_rows = [] {
  std::array<const SSM_EROW *, SSM_ESIZ> rows{};
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = &kBuiltIn[i];
  return rows;
}();

}  // namespace

extern "C" {

// Slots 12 to 14 of the empty type answer 99 like its slots from newsec on.
const SSM_EOPS ssm_noedit = {zero, zero, zero, zero, newsec, deatt, oldsec, displ,
                             io,   io,   del,  buf,  buf,    ptunit, buf};

const SSM_EOPS ssm_zeroedit = {zero, zero, zero, zero, newsec0, deatt0, oldsec0, displ0,
                               io0,  io0,  del0, buf0, buf0, ptunit0, buf0};

const SSM_EROW *ssm_etab(int type) {
  return type >= 0 && type < SSM_ESIZ ? g_rows[static_cast<size_t>(type)] : nullptr;
}

int ssm_esetrow(int type, const SSM_EROW *row) {
  if (type < 0 || type >= SSM_ESIZ) return kEmptySlot;
  g_rows[static_cast<size_t>(type)] = row != nullptr ? row : &kBuiltIn[static_cast<size_t>(type)];
  return 0;
}

}  // extern "C"
