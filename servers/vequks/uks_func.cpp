// The functions of vequks: "read", "write", "syntax" and "ident".
#include <cstring>
#include <string>

#include "veq/uks.h"
#include "veq/usk_obj.h"

namespace {

// The result texts live until the next request's handler runs.
std::string table_text;
std::string error_text;

const char *text(USK_VALUE v) { return reinterpret_cast<const char *>(v); }

const char *const kManual[] = {
    "NAME",
    "\tvequks - VEQ User Key table UPS\t\t\t\t\tVEQ",
    "",
    "SYNOPSIS",
    "\tCalled as a UPS",
    "",
    "DESCRIPTION",
    "\tvequks is a tool for creation and printing of user key tables in VEQ.",
    "\tUser key table objects (UK) are stored in VEQ object directories.",
    "",
    nullptr,
};

}  // namespace

extern "C" {

const USK_FUNC uks_ot[] = {
    {"read", "read user key table object from disk", "call ups(\"vequks\",\"read\",objdir,objname,presentation)",
     uks_tascii, USK_R_TEXT, "", "uktable", 3, {USK_A_TEXT, USK_A_TEXT, USK_A_TEXT}},
    {"write", "write user key table object to disk", "call ups(\"vequks\",\"write\",objdir,objname,uktable)",
     uks_tobject, USK_R_TEXT, "", "sxerr", 3, {USK_A_TEXT, USK_A_TEXT, USK_A_TEXT}},
    {"syntax", "get the syntax of an order", "call ups(\"vequks\",\"syntax\",\"order\")", uks_synt, USK_R_TEXT, "",
     "text", 1, {USK_A_TEXT, USK_A_NONE, USK_A_NONE}},
    {"ident", "get product identity", "call ups(\"vequks\",\"ident\")", uks_iden, USK_R_TEXT, "", "text", 0,
     {USK_A_NONE, USK_A_NONE, USK_A_NONE}},
};
const int uks_ot_size = sizeof uks_ot / sizeof uks_ot[0];

int uks_tascii(USK_VALUE *slot, const char *, USK_VALUE dir, USK_VALUE name, USK_VALUE presentation) {
  return veq::usk::readAsText('U', dir, name, presentation, uks_print, table_text, slot);
}

int uks_write(const char *dir, const char *name, const std::vector<uint8_t> &obj) {
  return veq::usk::writeObject('U', dir, name, obj);
}

int uks_tobject(USK_VALUE *slot, const char *, USK_VALUE dir, USK_VALUE name, USK_VALUE lines) {
  UKS_TABLE table;
  error_text.clear();
  uks_parse(text(lines), table, error_text);
  if (!error_text.empty()) return veq::usk::failedLines(error_text, slot);
  return uks_write(text(dir), text(name), uks_pack(table));
}

int uks_synt(USK_VALUE *slot, const char *, USK_VALUE name, USK_VALUE, USK_VALUE) {
  return usk_synt(uks_ot, uks_ot_size, text(name), slot);
}

int uks_iden(USK_VALUE *slot, const char *, USK_VALUE, USK_VALUE, USK_VALUE) { return prt_iden(slot); }

void uks_init(int, char **) { usk_opts("vequks", kManual); }

int16_t uks_func(int argc, char **argv, int, char **) { return usk_func(uks_ot, uks_ot_size, 9, argc, argv); }

}  // extern "C"
