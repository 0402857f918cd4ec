// asctool: converts application objects to their tagged text and back, the
// way the ASCII converter does it in mode "file", and dumps an object's TLV
// buffer.
//
//   asctool [-v ID] obj2asc FILE TYPE DIR NAME   object -> text file
//   asctool [-v ID] asc2obj FILE TYPE DIR NAME   text file -> object
//   asctool dump TYPE DIR NAME                   object -> TLV dump on stdout
//
// TYPE is an object type letter (C, F, I, K, M, U, V, X) or a two-letter
// file type (CT, FD, DM, SK, LM, UK, BS, DX). DIR is an object directory:
// an absolute path, or a directory found along the object search lists
// (VEQ_PRIVATE, VEQ_PATH, VEQ_SYSPATH).
//
// Exit codes: 0 done; 2 usage error; otherwise the converter's result code
// (for example 90 a text or object it refuses, 51 no memory or a damaged
// object, 20 no such object, 27 a format it does not know, 40 a file that
// cannot be read or written), with its message on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq_shortdir.h"
#include "veq/asc_conv.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/usage.h"
#include "veq/bind_tlv.h"

namespace {

constexpr const char *kProg = "asctool";

const char *const kManual[] = {
    "NAME",
    "    asctool - convert application objects to tagged text and back",
    "",
    "SYNOPSIS",
    "    asctool [-v ID] obj2asc FILE TYPE DIR NAME",
    "    asctool [-v ID] asc2obj FILE TYPE DIR NAME",
    "    asctool dump TYPE DIR NAME",
    "    asctool -help | -info | -date",
    "",
    "DESCRIPTION",
    "    obj2asc  writes the object NAME of type TYPE in the object directory",
    "             DIR as tagged text into FILE; VEQ-Basic code appears as",
    "             source text.",
    "    asc2obj  reads the tagged text of FILE and writes it as the object",
    "             NAME of type TYPE into DIR; code is compiled again. The",
    "             version-control id of the text's header is appended to the",
    "             object.",
    "    dump     prints the TLV buffer of the object NAME (not of type X).",
    "    TYPE     C F I K M U V X, or CT FD DM SK LM UK BS DX.",
    "    DIR      an absolute directory, or one found along VEQ_PRIVATE,",
    "             VEQ_PATH and VEQ_SYSPATH.",
    "    -v ID    the version-control id written into the text's header.",
    "    Exit codes: 0 done; 2 usage error; else the converter's code, its",
    "    message on standard error.",
    "",
    "ENVIRONMENT",
    "    ASC_LINE_LEN  line width of the text (default 78, at most 1000)",
    "    ASC_TAB_LEN   columns of a TAB (default 8, at most 25)",
    "",
    "EXAMPLE",
    "    asctool obj2asc model.txt DM /work/objects model",
    "    asctool asc2obj model.txt DM /work/objects model",
    "",
    nullptr,
};

int usage(const char *why) {
  std::fprintf(stderr, "%s: %s\nusage: %s [-v ID] obj2asc|asc2obj FILE TYPE DIR NAME\n"
                       "       %s dump TYPE DIR NAME (%s -help for more)\n",
               kProg, why, kProg, kProg, kProg);
  return 2;
}

int report(int rc, const ASC_CONV &cv) {
  std::string where;
  if (cv.err.row) where += ", row " + std::to_string(cv.err.row);
  if (cv.err.ext) where += ", ext_rc " + std::to_string(cv.err.ext);
  std::fprintf(stderr, "%s: %s (rc %d%s)\n", kProg, cv.err.msg.empty() ? "conversion failed" : cv.err.msg.c_str(),
               rc, where.c_str());
  return rc > 255 || rc < 0 ? 1 : rc;
}

int dump(const char *typeText, const char *dir, const char *name, ASC_CONV &cv) {
  const int type = asc_objtype(typeText);
  if (!type) return usage("unknown object type");
  if (type == 'X') return usage("an object of type X is a packet, not a TLV buffer");
  uint8_t *obj = nullptr;
  uint32_t len = 0;
  const VeqShortDir shortDir(dir);
  if (int rc = asc_rdobj(type, name, shortDir.c_str(), &obj, &len, &cv)) return report(rc, cv);
  tlv_fprint(stdout, obj, int32_t(len));
  std::free(obj);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (!comOpenDll()) {
    std::fprintf(stderr, "%s: no memory for the common library\n", kProg);
    return 51;
  }
  if (argc == 2 && veq_usage(argc, argv, kManual, kProg)) return 0;
  ASC_CONV cv;
  int i = 1;
  if (i + 1 < argc && !std::strcmp(argv[i], "-v")) {
    cv.outVcid = std::string(argv[i + 1]).substr(0, 79);
    i += 2;
  }
  if (i >= argc) return usage("a command is missing");
  const std::string cmd = argv[i++];
  const int rest = argc - i;
  int rc;
  if (cmd == "dump") {
    if (rest != 3) return usage("dump takes TYPE DIR NAME");
    rc = dump(argv[i], argv[i + 1], argv[i + 2], cv);
  } else if (cmd == "obj2asc" || cmd == "asc2obj") {
    if (rest != 4) return usage("the command takes FILE TYPE DIR NAME");
    if (!asc_objtype(argv[i + 1])) return usage("unknown object type");
    if (std::strlen(argv[i]) < 2) return usage("a file name has at least two characters");
    const VeqShortDir dir(argv[i + 2]);
    rc = cmd == "obj2asc" ? asc_obj2asc(argv[i], argv[i + 1], dir.c_str(), argv[i + 3], &cv)
                          : asc_asc2obj(argv[i], argv[i + 1], dir.c_str(), argv[i + 3], 0, &cv);
    if (rc) rc = report(rc, cv);
  } else {
    return usage("unknown command");
  }
  comCloseDll();
  return rc;
}
