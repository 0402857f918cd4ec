// The attribute table and the kind table of the form plug-in: which
// attributes exist, their item numbers and types, and which ones each
// control kind keeps, in packing order.
#include <cstring>

#include "dbf_int.h"

namespace {

const dbf_attr kAttrs[] = {
    {100, 4, "pre__proc"},       {101, 4, "post_proc"},       {102, 4, "gf_proc"},
    {103, 4, "lf_proc"},         {104, 4, "sel__proc"},       {105, 4, "dblclk_proc"},
    {106, 7, "select"},          {107, 7, "name"},            {108, 7, "list_fid"},
    {109, 7, "frame"},           {110, 7, "help_info"},       {111, 7, "pre_action"},
    {112, 7, "origin"},          {113, 7, "change_prot"},     {114, 7, "picture"},
    {115, 7, "ref"},             {116, 7, "bm_type"},         {117, 7, "stretch"},
    {118, 7, "echoed_as"},       {119, 7, "col_width"},       {120, 7, "tabstop"},
    {121, 7, "od_normal"},       {122, 7, "od_focus"},        {123, 7, "od_select"},
    {124, 7, "od_dimmed"},       {125, 7, "spin_set"},        {126, 6, "min_value"},
    {127, 6, "max_value"},       {128, 7, "tickmark_fid"},    {129, 7, "detent_fid"},
    {130, 6, "tick_size"},       {131, 6, "increments"},      {132, 6, "rows"},
    {133, 6, "columns"},         {134, 7, "auto_eoi"},        {135, 7, "template"},
    {136, 7, "updated"},         {137, 7, "decimal_enter"},   {138, 7, "font_name"},
    {139, 6, "font_size"},       {140, 7, "font_style"},      {141, 7, "font_strikeout"},
    {142, 7, "font_underline"},  {143, 4, "font_logical"},    {144, 7, "font_color"},
    {145, 7, "back_color"},      {146, 4, "me_proc"},         {147, 7, "me_action"},
    {148, 4, "ml_proc"},         {149, 4, "rc_proc"},         {150, 7, "rc_action"},
    {151, 4, "expand_proc"},     {152, 4, "collapse_proc"},   {153, 4, "drag_start_proc"},
    {154, 4, "drag_drop__proc"}, {155, 7, "selection_scope"}, {156, 7, "graph_descr"},
    {157, 4, "activation_proc"}, {158, 4, "deactivation_proc"}, {159, 7, "boxlist"},
    {202, 6, "wid"},
};
static_assert(sizeof kAttrs / sizeof kAttrs[0] == 61);

#define F 138, 139, 140, 141, 142, 143, 144, 145
#define E 146, 147, 148, 149, 150
const dbf_kindrow kKinds[DBF_ROWS] = {
    {"dbox", 15, {100, 101, 149, 150, 135, 136, 110, F}},
    {"pushbutton", 25, {107, 106, 104, E, 202, 135, 136, 110, 111, 121, 122, 123, 124, F}},
    {"radiobutton", 20, {107, 102, 103, E, 135, 136, 110, 202, F}},
    {"checkbox", 21, {107, 102, 103, 104, E, 135, 136, 110, 202, F}},
    {"edit", 26, {107, 102, 103, E, 118, 135, 136, 110, 114, 112, 113, 202, 134, 137, F}},
    {"listbox", 25, {107, 102, 103, 105, 104, E, 108, 135, 136, 110, 202, 119, 120, F}},
    {"combobox", 26, {107, 102, 103, 104, E, 113, 108, 114, 135, 136, 110, 202, 134, 137, F}},
    {"groupbox", 13, {135, 136, 107, 109, 202, F}},
    {"static", 12, {135, 136, 107, 202, F}},
    {"icon", 5, {135, 136, 107, 115, 202}},
    {"bitmap", 7, {135, 136, 107, 115, 116, 117, 202}},
    {"veqlistbox", 25, {107, 102, 103, 105, 104, E, 108, 135, 136, 110, 202, 119, 120, F}},
    {"", 0, {}},
    {"spinbutton", 24, {107, 102, 103, E, 108, 135, 136, 110, 202, 125, 126, 127, F}},
    {"slider", 27, {107, 102, 103, 104, E, 128, 129, 135, 136, 110, 202, 130, 131, 126, 127, F}},
    {"valueset", 24, {107, 102, 103, 104, E, 108, 135, 136, 110, 202, 132, 133, F}},
    {"", 0, {}},
    {"", 0, {}},
    {"graph", 17, {107, 102, 103, 104, 105, 151, 152, 153, 154, 149, 150, 135, 136, 110, 202, 155, 156}},
    {"tab", 11, {107, 102, 103, 104, 157, 158, 135, 136, 110, 202, 159}},
};
#undef F
#undef E

}  // namespace

const char *const dbf_copied[] = {
    "name", "pre__proc", "post_proc", "gf_proc", "lf_proc", "sel__proc", "dblclk_proc", "select", "me_proc",
    "me_action", "ml_proc", "rc_proc", "rc_action", "expand_proc", "collapse_proc", "drag_start_proc",
    "drag_drop__proc", "activation_proc", "deactivation_proc", "template", "updated", "decimal_enter",
    "help_info", "type", "list_fid", "frame", "picture", "origin", "change_prot", "auto_eoi", "pre_action", "ref",
    "bm_type", "stretch", "od_normal", "od_focus", "od_select", "od_dimmed", "col_width", "tabstop", "font_name",
    "font_size", "font_style", "font_strikeout", "font_underline", "font_logical", "font_color", "back_color",
    "selection_scope", "graph_descr", "boxlist", "min_value", "max_value", "spin_set", "increments", "tick_size",
    "tickmark_fid", "detent_fid", "rows", "columns", nullptr,
};

const dbf_attr *dbf_attrByNumber(int number) {
  for (const dbf_attr &a : kAttrs)
    if (a.number == number) return &a;
  return nullptr;
}

const dbf_attr *dbf_attrByName(const char *name) {
  if (!name) return nullptr;
  for (const dbf_attr &a : kAttrs)
    if (std::strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

const dbf_kindrow *dbf_row(int kind) {
  if (kind == DBF_DIALOG) return &kKinds[0];
  if (kind < 1 || kind >= DBF_ROWS) return nullptr;
  return &kKinds[kind];
}

bool dbf_rowHas(const dbf_kindrow *row, int number) {
  for (int i = 0; row && i < row->count; ++i)
    if (row->numbers[i] == number) return true;
  return false;
}

bool dbf_isProcedure(int number) {
  return (number >= 100 && number <= 105) || number == 146 || number == 148 || number == 149 ||
         (number >= 151 && number <= 154) || number == 157 || number == 158;
}

uint16_t dbf_tlvType(int packetType) {
  return packetType == 4 ? TLV_BYTES : packetType == 6 ? TLV_NUMBER : TLV_TEXT;
}
