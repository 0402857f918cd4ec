// The Basic editor the subroutine set creator opens on a line's code: the
// window title, the field type, a field table, the syntax value, the format
// number (in: the set's, out: the editor's), a code area, the line's item
// buffer and the item name of the code. Below 3 accepted, 3 cancelled,
// above 3 a failure.
#pragma once

#include <cstdint>

#include "veq/koz.h"

using ZAV_BED = int (*)(const char *title, int fieldType, void *fieldTable, int syntax, int16_t *format, void *code,
                        TLV_ADM *items, const char *itemName);
// Puts the Basic editor in (null: the creators' Basic editor, bed_exec, on
// the line's code item).
void zav_set_bed(ZAV_BED bed);
