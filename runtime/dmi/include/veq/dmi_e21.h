// The buffer and DDE step (type 21) and its hot-link list.
//
// A hot-link line is  field ':' target, the target either
//   item [',' format]
// or
//   ... "struct" ... '(' declaration [',' "buf_ref" '(' buffer ')'] ')' [',' format]
// ("struct" and "buf_ref" in any letter case). Names are trimmed and must
// hold no blank; a name beginning with '%' is resolved. A line without ':',
// with a field of 0 or more than 30 characters or a blank in a name, with
// an item over 30 characters, or with a structure target missing its
// parentheses (two ')' after "buf_ref") is skipped; a format over 30
// characters counts as absent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "veq/dmi_run.h"

struct DMI_HOTLINK {
  std::string field, item, format, decl, buffer;
  bool structure = false;
};

// Resolves a '%' reference (the empty text when it resolves to nothing).
using DMI_E21_RESOLVE = std::function<std::string(const std::string &)>;

// The valid links of a list, one per line, in order.
std::vector<DMI_HOTLINK> dmi_e21_links(const std::string &list, const DMI_E21_RESOLVE &resolve);

extern "C" {

// Execute of the step: 0, 90 (a required parameter empty), 95 (one
// missing, or the connection or a hot link failed), 51, or the topic
// request's code. Parameters: "ho" rf, ro, cd, eb, cb, rb, de, ud, dc;
// "bu", "fi", "dn", "sc", "an", "tp", "ch", "it".
int dmi_e21_ho(HOI_DD *dd, DMI_FRAME *frame);

}  // extern "C"
