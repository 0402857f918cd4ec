// veqbtool: compiles a VEQ-Basic routine or a graph program text and prints
// it back through the unparser, so that a developer sees the byte code's
// own source form.
//
//   veqbtool unparse FILE   routine text (label form) -> bpa_routine -> bun_routine
//   veqbtool graph FILE     graph text -> bpa_graph -> bun_graph
//   veqbtool check FILE     routine text -> the form handler's syntaxBasic
//   veqbtool call LIBRARY FUNCTION RESULT-TYPE [TYPE VALUE]...
//                           one function of a library through the call
//                           builder (btool_call.cpp)
//
// Exit codes: 0 printed; 1 the text does not compile or cannot be printed
// back (the code and, for a graph that does not compile, the line and
// column on standard error), or check found faulty lines; 2 usage error, an
// unreadable file, or a form handler that cannot be loaded or fails.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "btool_call.h"
#include "veq/bfh.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/usage.h"
#include "veq/bind_tlv.h"
#include "veq/bpa.h"
#include "veq/bun.h"
#include "veq/osd.h"

namespace {

constexpr const char *kProg = "veqbtool";

const char *const kManual[] = {
    "NAME",
    "    veqbtool - compile VEQ-Basic and print it back through the unparser",
    "",
    "SYNOPSIS",
    "    veqbtool unparse FILE",
    "    veqbtool graph FILE",
    "    veqbtool check FILE",
    "    veqbtool call LIBRARY FUNCTION RESULT-TYPE [TYPE VALUE]...",
    "    veqbtool -help | -info | -date",
    "",
    "DESCRIPTION",
    "    unparse  compiles FILE, a subroutine in label form (one source line",
    "             per text line, labels instead of line numbers), and prints",
    "             the byte code back as source text.",
    "    graph    compiles FILE, a graph program in its tagged text form,",
    "             and prints the packet back as tagged text.",
    "    Exit codes: 0 printed; 1 the text does not compile (the compiler's",
    "    code on standard error, for a graph with its line and column) or",
    "    cannot be printed back; 2 usage error or an unreadable file.",
    "    call     loads LIBRARY as the runtime loads a declared DLL (a name",
    "             such as veqged$$ or a path), calls FUNCTION through the",
    "             call builder with the values given and prints its result.",
    "             Types: char, short, int, long (32 bits), float, double;",
    "             the result may also be void. A char value is a number or",
    "             one character. Exit codes: 0 called; 1 the call builder",
    "             refused the call; 2 usage error or a bad value; 3 the",
    "             library cannot be loaded; 4 the function is not found.",
    "",
    "EXAMPLE",
    "    veqbtool unparse samples/basic/routine.bas",
    "    veqbtool graph samples/basic/graph.txt",
    "    veqbtool check samples/basic/faulty.bas",
    "    veqbtool call libm.so.6 pow double double 2 double 10",
    "",
    nullptr,
};

int usage(const char *why) {
  std::fprintf(stderr, "%s: %s\nusage: %s unparse|graph|check FILE (%s -help for more)\n", kProg, why,
               kProg, kProg);
  return 2;
}

bool readFile(const char *path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

// Line and column (from 1) of pos in text.
void where(const std::string &text, const char *pos, int *line, int *col) {
  *line = 1;
  *col = 1;
  if (!pos || pos < text.c_str() || pos > text.c_str() + text.size()) return;
  for (const char *p = text.c_str(); p < pos; ++p) {
    if (*p == '\n') {
      ++*line;
      *col = 1;
    } else {
      ++*col;
    }
  }
}

// A compile error: the code and, when known, the line and column.
int compileError(const char *path, int rc, const std::string &text, const char *pos) {
  if (pos) {
    int line, col;
    where(text, pos, &line, &col);
    std::fprintf(stderr, "%s: %s:%d:%d: does not compile (error %d)\n", kProg, path, line, col, rc);
  } else {
    std::fprintf(stderr, "%s: %s: does not compile (error %d)\n", kProg, path, rc);
  }
  return 1;
}

int unparse(const char *path, const std::string &text) {
  uint16_t format = 0;
  BPA_CTX *cc = bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1);
  if (!cc) return usage("no memory for a compile context");
  std::vector<uint8_t> code(65535);
  uint16_t size = uint16_t(code.size());
  const int rc = bpa_routine(text.c_str(), code.data(), &size, cc);
  bpa_close(cc);
  if (rc == 3) size = 0;  // nothing but blank lines
  else if (rc) return compileError(path, rc, text, nullptr);

  BUN_CTX *uc = bun_open(nullptr, nullptr);
  if (!uc) return usage("no memory for an unparse context");
  std::vector<char> out(65535);
  const int urc = bun_routine(code.data(), code.data() + size, out.data(), uint16_t(out.size()), uc);
  bun_close(uc);
  if (urc > 3) {
    std::fprintf(stderr, "%s: %s: cannot be printed back (error %d)\n", kProg, path, urc);
    return 1;
  }
  std::fputs(out.data(), stdout);
  return 0;
}

int graph(const char *path, const std::string &text) {
  uint16_t format = 0;
  BPA_CTX *cc = bpa_open(nullptr, BPA_KIND_SUBR, &format, nullptr, -1);
  if (!cc) return usage("no memory for a compile context");
  uint8_t *packet = nullptr;
  uint32_t len = 0;
  const int rc = bpa_graph(cc, text.c_str(), &packet, &len, 0, 0);
  if (rc) {
    const int r = compileError(path, rc, text, bpa_graph_errpos(cc));
    bpa_close(cc);
    return r;
  }
  bpa_close(cc);

  BUN_CTX *uc = bun_open(nullptr, nullptr);
  if (!uc) {
    bpa_free(packet);
    return usage("no memory for an unparse context");
  }
  char *out = nullptr;
  const int urc = bun_graph(uc, packet, &out, 0);
  bun_close(uc);
  bpa_free(packet);
  if (urc) {
    std::fprintf(stderr, "%s: %s: cannot be printed back (error %d)\n", kProg, path, urc);
    return 1;
  }
  std::fputs(out, stdout);
  bun_free(out);
  return 0;
}

// The form handler's check of a routine text, as the graph editor's code
// dialogue runs it: the text goes into the step buffer's "textToEdit" with
// the compiler's items (a subroutine, no fields), syntaxBasic marks it.
int check(const char *path, std::string text) {
  OSD_HMODULE lib = osd_lib_load("veqbfh$$");
  if (!lib) {
    std::fprintf(stderr, "%s: cannot load the form handler veqbfh$$\n", kProg);
    return 2;
  }
  auto *syntaxBasic = reinterpret_cast<BFH_ENTRY *>(osd_lib_getFunc(lib, "syntaxBasic"));
  TLV_ADM *buf = comOpenDll() ? tlv_open(nullptr, 0, 0, nullptr, 0, nullptr) : nullptr;
  if (text.empty() || text.back() != '\n') text += '\n';
  int rc = 2;
  if (!syntaxBasic || !buf) {
    std::fprintf(stderr, "%s: the form handler cannot be used\n", kProg);
  } else if (!tlv_witem(buf, TLV_TEXT, "syntax", 0, "5") || !tlv_witem(buf, TLV_NUMBER, "formatno", 0, "+1") ||
             !tlv_witem(buf, TLV_TEXT, "fieldtable", 0, "") || !tlv_witem(buf, TLV_TEXT, "fieldtype", 0, "-1") ||
             !tlv_witem(buf, TLV_TEXT, "textToEdit", 0, text.c_str())) {
    std::fprintf(stderr, "%s: %s: too long to check\n", kProg, path);
  } else if (int r = syntaxBasic(nullptr, buf, 0, 0)) {
    std::fprintf(stderr, "%s: %s: the check failed (%d)\n", kProg, path, r);
  } else {
    // An item reference holds until the next lookup.
    if (TLV_ITEMREF *marked = tlv_sitem(buf, TLV_BYTES, "textToEdit"))
      std::fputs(reinterpret_cast<const char *>(marked->value), stdout);
    TLV_ITEMREF *errors = tlv_sitem(buf, TLV_BYTES, "numberOfErrors");
    const int n = errors ? std::atoi(reinterpret_cast<const char *>(errors->value)) : 0;
    if (n) std::fprintf(stderr, "%s: %s: %d faulty line%s\n", kProg, path, n, n == 1 ? "" : "s");
    rc = n ? 1 : 0;
  }
  if (buf) tlv_close(buf);
  osd_lib_free(lib);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && veq_usage(argc, argv, kManual, kProg)) return 0;
  if (argc >= 2 && !std::strcmp(argv[1], "call")) return btool_call(argc - 1, argv + 1);
  if (argc != 3) return usage("wrong number of arguments");
  const bool isGraph = !std::strcmp(argv[1], "graph");
  const bool isCheck = !std::strcmp(argv[1], "check");
  if (!isGraph && !isCheck && std::strcmp(argv[1], "unparse")) return usage("unknown command");
  std::string text;
  if (!readFile(argv[2], text)) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProg, argv[2], std::strerror(errno));
    return 2;
  }
  if (text.find('\0') != std::string::npos) {
    std::fprintf(stderr, "%s: %s holds a NUL byte\n", kProg, argv[2]);
    return 2;
  }
  if (isCheck) return check(argv[2], text);
  return isGraph ? graph(argv[2], text) : unparse(argv[2], text);
}
