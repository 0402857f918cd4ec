// Inside the list-text modules: the parse of a tagged list text shared by
// the list-array and the TLV-list conversions. The text form is described in
// veq/com_lstx.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One entry of a parsed list text. The views point into the parsed text.
struct LSTX_ENTRY {
  char kind = 0;                        // letter after "<l"; 0 when none
  int attr = 0;                         // COM_LI_SEL and COM_LI_AC bits of the tag's word
  std::string_view body;                // everything behind the tag up to the next "<l"
  std::vector<std::string_view> field;  // one to three fields of the body
};

struct LSTX_TEXT {
  std::string sep = ",";
  std::vector<LSTX_ENTRY> entry;
};

// Largest separator taken from a declaration.
inline constexpr size_t LSTX_MAXSEP = 100;

// Parses text: 0 with the entries; 1 when there is nothing but the
// declaration and blanks; 95 when other text holds no '<' or the first '<'
// does not begin an entry tag. out->sep is set in every case.
int lstx_parse(const char *text, LSTX_TEXT *out);
// The declaration that heads a text whose separator is not ",".
std::string lstx_decl(std::string_view sep);
