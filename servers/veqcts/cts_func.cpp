// The functions of veqcts: "read", "write", "syntax" and "ident".
#include <cstring>
#include <string>

#include "veq/cts.h"
#include "veq/usk_obj.h"

namespace {

// The result texts live until the next request's handler runs.
std::string table_text;
std::string error_text;

const char *text(USK_VALUE v) { return reinterpret_cast<const char *>(v); }

const char *const kManual[] = {
    "NAME",
    "\tveqcts - Key Conversion Table UPS\t\t\t\tVEQ",
    "",
    "SYNOPSIS",
    "\tCalled as a UPS",
    "",
    "DESCRIPTION",
    "\tveqcts is a tool for creation and printing of key conversion tables in",
    "\tVEQ. Key conversion table objects (CT) are stored on VEQ object",
    "\tdirectories.",
    "",
    nullptr,
};

}  // namespace

extern "C" {

const USK_FUNC cts_ot[] = {
    {"read", "read key conversion table object from disk",
     "call ups(\"veqcts\",\"read\",objdir,objname,presentation)", cts_tascii, USK_R_TEXT, "", "cttable", 3,
     {USK_A_TEXT, USK_A_TEXT, USK_A_TEXT}},
    {"write", "write key conversion table object to disk", "call ups(\"veqcts\",\"write\",objdir,objname,cttable)",
     cts_tobject, USK_R_TEXT, "", "sxerr", 3, {USK_A_TEXT, USK_A_TEXT, USK_A_TEXT}},
    {"syntax", "get the syntax of an order", "call ups(\"veqcts\",\"syntax\",\"order\")", cts_synt, USK_R_TEXT, "",
     "text", 1, {USK_A_TEXT, USK_A_NONE, USK_A_NONE}},
    {"ident", "get product identity", "call ups(\"veqcts\",\"ident\")", cts_iden, USK_R_TEXT, "", "text", 0,
     {USK_A_NONE, USK_A_NONE, USK_A_NONE}},
};
const int cts_ot_size = sizeof cts_ot / sizeof cts_ot[0];

int cts_tascii(USK_VALUE *slot, const char *, USK_VALUE dir, USK_VALUE name, USK_VALUE presentation) {
  return veq::usk::readAsText('C', dir, name, presentation, cts_print, table_text, slot);
}

int cts_write(const char *dir, const char *name, const std::vector<uint8_t> &obj) {
  return veq::usk::writeObject('C', dir, name, obj);
}

int cts_tobject(USK_VALUE *slot, const char *, USK_VALUE dir, USK_VALUE name, USK_VALUE lines) {
  CTS_TREE tree;
  error_text.clear();
  cts_parse(text(lines), tree, error_text);
  if (!error_text.empty()) return veq::usk::failedLines(error_text, slot);
  std::vector<uint8_t> obj;
  if (int rc = cts_pack(tree, obj)) return rc;
  tree = CTS_TREE{};
  return cts_write(text(dir), text(name), obj);
}

int cts_synt(USK_VALUE *slot, const char *, USK_VALUE name, USK_VALUE, USK_VALUE) {
  return usk_synt(cts_ot, cts_ot_size, text(name), slot);
}

int cts_iden(USK_VALUE *slot, const char *, USK_VALUE, USK_VALUE, USK_VALUE) { return prt_iden(slot); }

void cts_init(int, char **) { usk_opts("veqcts", kManual); }

int16_t cts_func(int argc, char **argv, int, char **) { return usk_func(cts_ot, cts_ot_size, 9, argc, argv); }

}  // extern "C"
