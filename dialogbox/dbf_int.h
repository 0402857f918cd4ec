// Inside of the form plug-in veqdbfp2: the form-data record, the attribute
// and kind tables.
#pragma once

#include <cstdint>
#include <string>

#include "veq/dbe.h"
#include "veq/sdp.h"
#include "veq/tlv.h"

// Form data: one per dialog and per control. The dialog's record heads a
// circular list of its controls' records. The attribute buffer holds one
// named TLV item per attribute: 0xCC00 binary (procedures whole as their
// packet item, the logical font as bytes), 0xCE00 numbers as text, 0xCF00
// texts.
struct DbfForm {
  DbfForm *next = this, *prev = this;
  TLV_ADM *attrs = nullptr;
  int kind = 0;  // DBF_DIALOG, or the control kind 1 to 19
  int wid = 0;   // item 202 of the control's header; 0 for the dialog
  // The dialog only: its template (start and length), through which the
  // controls' texts and control data are found.
  const uint8_t *tmpl = nullptr;
  uint32_t tmplLen = 0;
};

// One attribute: its item number, packet data type (4, 6, 7) and name.
struct dbf_attr {
  int number;
  int type;
  const char *name;
};
// One kind row: its name and attribute numbers in packing order (count 0:
// no form data for this kind).
struct dbf_kindrow {
  const char *name;
  int count;
  int numbers[32];
};

inline constexpr int DBF_ROWS = 20;
const dbf_attr *dbf_attrByNumber(int number);
const dbf_attr *dbf_attrByName(const char *name);
// The row of a kind (1025 gives row 0); null outside the table.
const dbf_kindrow *dbf_row(int kind);
bool dbf_rowHas(const dbf_kindrow *row, int number);
// Procedure attributes: packed as nested nodes, kept as whole packet items.
bool dbf_isProcedure(int number);
uint16_t dbf_tlvType(int packetType);
// The names copied by exchange operation 2, in order, null-terminated.
extern const char *const dbf_copied[];

// Attribute buffer helpers.
bool dbf_putText(TLV_ADM *h, const char *name, const std::string &text, uint16_t type = TLV_TEXT);
bool dbf_putBytes(TLV_ADM *h, const char *name, const void *data, uint32_t length);
// The value and its length of the named item; null when absent.
const uint8_t *dbf_value(TLV_ADM *h, const char *name, uint32_t *length, uint16_t *type = nullptr);
// True when the item is absent or empty (no bytes, or an empty text).
bool dbf_empty(TLV_ADM *h, const char *name);

// Unlinks and frees one record (not its list).
void dbf_free(DbfForm *form);
