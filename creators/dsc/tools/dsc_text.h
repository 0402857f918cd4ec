// The text form of a data section (dsctool): a data section object written as
// lines a developer can read and edit, and the object built back from them.
//
// The text, line by line ('#' lines and blank lines outside blocks are
// ignored; rows and columns count from 0):
//   dsc-text 1
//   header values by their names: name "ABC" (the six name bytes), date,
//     update, version, protected, written (flags bit 4), pl, ae, dp, ea, ml,
//     mc, mode (display word bits 0-1), ddsri ddsul ddsto ddsbl dddri dddul
//     dddto dddbl; flags / display / reserved only when bits beyond the named
//     ones are set
//   section options in list order: secskref "...", sechm N with sechtext
//     "...", or section_item N FORM HEX; section_mask only when it differs
//     from the items present
//   code_area HEX: a field code area (shown; make refuses it)
//   form / fields / decorations: one block each, ended by "end", one line
//     per row from row 0, each line '|' and then one character per cell
//     (trailing defaults left off):
//     form: the cells, code page 850 as UTF-8, line-drawing cells ('3' to
//       'Z' with a line-drawing decoration) as their box glyphs;
//     fields: ' ' empty cell, '.' static text, '[' the first cell of a
//       field, '=' its further cells;
//     decorations: '0'-'9' 'a'-'f' a short decoration (1 bl, 2 ri, 4 ul, 8
//       to), any other character a long decoration word given by a line
//       "decoration C 0xWORD"
//   field N at R,C [R,C ...]   (fields 1 to n in order) ... end, holding:
//     name "..."; the attributes by their exchange names: must_enter,
//     min_in_len, scope, post_basic_exec, hidden, auto_eoi, decimal_enter,
//     lr_adjust, auto_sdb, protection (flags / mask raw only when needed);
//     then the option items in list order: pre_code HEX (item 2), post_code
//     HEX (item 1), dup_value / def_value TOKEN (items 3 and 6: ' "text",
//     # N, % "name", 3 "buffer.item", !pre), guid_mess "...", origin N
//     ["text"], print_row N with print_column N, menu_ref "...", help_type N
//     with help_value "...", prompt, pro_deco 0xWORD, comment, class,
//     template, updated, or item N FORM HEX. Item 8 is the field's long
//     decoration, shown in the decorations layer.
// Quoted texts are code page 850 as UTF-8 with \\, \" and \xHH escapes.
#pragma once

#include <string>
#include <string_view>

#include "veq/dscobj.h"

namespace dsc {

// The text of an object in memory form (checked here). Errors carry the
// object offset.
Error dsc_text_write(std::span<const uint8_t> obj, std::string &text);
// The object to be filed, built from a text: the grid and an object of the
// text's header, entries and lists, then the make step and the Basic code
// put back as items 2 and 1. Errors carry the text line.
Error dsc_text_make(std::string_view text, Object &out);

}  // namespace dsc
