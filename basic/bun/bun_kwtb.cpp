// Keyword tables of the unparser: the words of the sub-command and choice
// bytes, in the order of the compiler's codes, and the colour names.
#include "bun_int.h"

namespace {

template <unsigned N>
constexpr BunTable table(const char *const (&w)[N]) {
  return BunTable{w, N};
}

const char *const kSysvars[] = {"!inp", "!fid", "!pre", "!emp", "!retc", "!guard", "!controlID"};
// Codes 3, 18 and 20 are the three scopes of create (written with them).
const char *const kBufops[] = {
    "test", "update", "clear", "create", "remove", "fread", "fwrite", "fremove", "ftest",
    "fstat", "wread", "wwrite", "wremove", "wtest", "wstat", "fidlist", "index", "unindex",
    "create", "wwrite_noopt", "create", "copy", "access", "setDefault", "resetDefault",
    "setLocal", "resetLocal", "fidveqlist", "ascii2buf", "buf2ascii"};
const char *const kUpsops[] = {"", "preload", "close", "disconnect", "loadcap", "listcap", "test",
                               "getcap", "appcap", "delcap", "listnodes", "getnode", "testnode"};
const char *const kKeyops[] = {"", "set", "putbuf", "setconv", "defconv", "setprot", "remprot",
                               "clearbuf", "get_sk", "get_skqueue", "refresh_menu", "screencopy"};
const char *const kMsgops[] = {"", "clear", "write", "ack", "info", "error", "warning", "question",
                               "newbox"};
const char *const kSteps[] = {"", "eos", "postproc", "next", "view", "execute"};
const char *const kOsops[] = {"", "sleep", "signal", "system", "chdir", "fstat", "testexec",
                              "fontlist", "fontsize", "hourglass", "reset_pointer", "veqsignal"};
// 18 is ListMethods and 19 ListProperties, as the interpreter runs them and
// the compiler writes them. 21 to 26 have no operation.
const char *const kObjops[] = {
    "test", "list", "slist", "llist", "protect", "testdir", "listdir", "llistdir", "dirpath",
    "listbase", "protectdir", "clearpool", "clearbitmap", "CreateObject", "GetObject",
    "LinkObject", "GetObjectRef", "ReleaseObject", "ListMethods", "ListProperties",
    "GetObjectType", "???", "???", "???", "???", "???", "???"};
const char *const kFileops[] = {"status", "dir", "read", "write", "append", "copy", "remove",
                                "mkdir", "getdir", "setdir", "drives", "rename", "chmod"};
const char *const kFieldops[] = {"", "setattr", "getattr", "defattr"};
const char *const kDboxops[] = {
    "setfocus", "reset", "refresh", "getattr", "getallattr", "setattr", "setallattr",
    "getboxattr", "continue", "refreshBox", "InsertLines", "DeleteLine", "DeleteSubLine",
    "SetItemContents", "GetItemContents", "SetProperty", "GetProperty", "GetGraphContents"};
const char *const kDdeops[] = {"initiate", "advise", "unadvise", "request", "poke", "terminate",
                               "execute"};
const char *const kDialops[] = {"", "applyEvent", "applyParallel", "applyActivation",
                                "applyNext", "applyPrevious", "applyTerminate"};
const char *const kGtcops[] = {"control", "format", "retrieve", "save", "pack", "unpack"};
const char *const kEventops[] = {"enable", "disable"};
const char *const kClipops[] = {"open", "clear", "close", "put", "get"};
const char *const kVarops[] = {"test", "remove", "copy", "move", "clear"};
const char *const kToolops[] = {"AttachFirst", "AttachLast", "AttachAfter", "AttachBefore",
                                "Replace", "Remove", "Hide", "Show", "SetSoftkey",
                                "SetGuidance", "SetStatus", "SetMessage"};
const char *const kCategories[] = {"fatal", "error", "warning", "info"};
const char *const kResumes[] = {"next", "retry", "stop", "return"};
const char *const kCallkinds[] = {"ups", "func", "tups", "dll", "objmethod", "multidot"};
const char *const kIsfuncs[] = {"isalpha", "isupper", "islower", "isnum", "isalnum"};
const char *const kTofuncs[] = {"toupper", "tolower", "toname"};

// Colour values of color: the foreground form (256, the colour in bits
// 16-18, 1024 for the light ones) and the background form (512, seven less
// the colour in bits 19-21).
struct Colour {
  uint32_t value;
  const char *name;
};
const Colour kColours[] = {
    {0x200, "white"}, {0x70100, "white"}, {0x80200, "cyan"}, {0x60100, "cyan"},
    {0x100200, "magenta"}, {0x50100, "magenta"}, {0x180200, "blue"}, {0x40100, "blue"},
    {0x200200, "yellow"}, {0x30100, "yellow"}, {0x280200, "green"}, {0x20100, "green"},
    {0x300200, "red"}, {0x10100, "red"}, {0x380200, "black"}, {0x100, "black"},
    {0x70500, "lgrey"}, {0x60500, "lcyan"}, {0x50500, "lmagenta"}, {0x40500, "lblue"},
    {0x30500, "brown"}, {0x20500, "lgreen"}, {0x10500, "lred"}, {0x500, "dgrey"},
};

}  // namespace

const BunTable bun_sysvars = table(kSysvars), bun_bufops = table(kBufops),
               bun_upsops = table(kUpsops), bun_keyops = table(kKeyops),
               bun_msgops = table(kMsgops), bun_steps = table(kSteps), bun_osops = table(kOsops),
               bun_objops = table(kObjops), bun_fileops = table(kFileops),
               bun_fieldops = table(kFieldops), bun_dboxops = table(kDboxops),
               bun_ddeops = table(kDdeops), bun_dialops = table(kDialops),
               bun_gtcops = table(kGtcops), bun_eventops = table(kEventops),
               bun_clipops = table(kClipops), bun_varops = table(kVarops),
               bun_toolops = table(kToolops), bun_categories = table(kCategories),
               bun_resumes = table(kResumes), bun_callkinds = table(kCallkinds),
               bun_isfuncs = table(kIsfuncs), bun_tofuncs = table(kTofuncs);

const char *bun_colour(uint32_t value) {
  for (const Colour &c : kColours)
    if (c.value == value) return c.name;
  return "default";
}
