// Separator-bar sections (type 5): a one-row section that draws a bar of
// '=' across its page between the sections above and below it. It holds no
// data and takes no input; its page description holds only its attributes,
// and its print unit is the three bytes 31, ';', 10.
#pragma once

#include <cstdint>

#include "veq/ssm_rec.h"

extern "C" {

// Row 5 of the section-editor table.
extern const SSM_EOPS bpe_ftab;

// 1 row, 78 columns, placement 17 (in the section and in the block): 0.
int bpe_newsec(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, const char *objName);
// Draws the bar as wide as its page (the section takes the page's width):
// 0; 51 without memory; the rows asked for are not used.
int bpe_displ(SSM_SD *sd, int first, int count);
// Writes the constructor 0xD406 with the named constructor "d" of the
// section's presentation attributes: 0; 51 when a level or the attributes
// cannot be written.
int bpe_pded(SSM_SD *sd, TLV_ADM *buf);
// Nothing to reload: 0.
int bpe_uded(SSM_SD *sd, TLV_ADM *buf);
// Writes one item of the type and name with the value 31, ';', 10: 0; 51
// when it cannot be written.
int bpe_ptunit(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *name, int kind);

}  // extern "C"
