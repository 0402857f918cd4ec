// veqtlvd: loads a TLV buffer file as a named buffer, prints its items as an
// indented tree and looks up one named item.
//
// The file holds the items of one buffer exactly as they lie in memory (see
// veq/tlv.h for the item layout), at most 65,520 bytes. Nothing in it is
// trusted: the library's walks refuse items that run past their buffer or
// constructor, and such a file is reported as corrupt.
//
// Exit codes: 0 done, 1 the looked-up item or buffer does not exist, 2 usage
// error or a missing, unreadable, too large or corrupt file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/osd.h"
#include "veq/str.h"
#include "veq/tlv.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

namespace {

constexpr const char *kProg = "veqtlvd";
constexpr int kMaxDepth = 64;       // constructors nested deeper are refused
constexpr unsigned kShowBytes = 16; // raw values longer than this are cut

const char *const kManual[] = {
    "NAME",
    "    veqtlvd - show the items of a TLV buffer file",
    "",
    "SYNOPSIS",
    "    veqtlvd file [buffer.item | item]",
    "    veqtlvd -help | -info | -date",
    "",
    "DESCRIPTION",
    "    Reads the TLV buffer file (the items of one buffer as they lie in",
    "    memory, at most 65520 bytes), registers it as a named buffer whose",
    "    name is the file name up to its first dot, and prints every live",
    "    item as a tree: the 16-bit type in hexadecimal, the name (or #nid",
    "    for an unnamed item) and the value; constructors show their items",
    "    indented below them. Texts are printed in quotes, other values as",
    "    hexadecimal bytes.",
    "    With a second argument the named item is looked up: buffer.item",
    "    finds the buffer by name first, a plain item name looks in the",
    "    buffer just loaded.",
    "    Exit codes: 0 done, 1 the item or buffer was not found, 2 usage",
    "    error or a missing, unreadable, too large or corrupt file.",
    "    -help, -info  print this page.",
    "    -date         print the ident line.",
    "",
    "ENVIRONMENT",
    "    VEQ_OPT       option letters of the common library; 1 or 2 send",
    "                  its fault reports to standard output or standard",
    "                  error.",
    "    VEQ_DRIVE_x   directory that stands for drive letter x in a file",
    "                  name such as c:\\data\\curr.tlv.",
    "",
    "EXAMPLE",
    "    veqtlvd samples/curr.tlv curr.user",
    "",
    nullptr,
};

int usage(const char *why) {
  std::fprintf(stderr, "%s: %s\nusage: %s file [buffer.item | item] (%s -help for more)\n", kProg, why,
               kProg, kProg);
  return 2;
}

// Reads the whole file through the system's path mapping. Empty why: done.
std::vector<uint8_t> readFile(const char *path, std::string &why) {
  std::vector<uint8_t> data;
  const int fd = osd_file_open(path, 4);
  if (fd < 0) {
    why = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return data;
  }
  data.resize(TLV_MAXBUF + 1);  // one byte more tells a file that is too large
  size_t got = 0;
  for (;;) {
    const int n = osd_file_read(fd, data.data() + got, static_cast<unsigned>(data.size() - got));
    if (n < 0) {
      why = std::string("cannot read ") + path + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got == data.size()) {
      why = std::string(path) + ": too large for a TLV buffer (at most 65520 bytes)";
      break;
    }
  }
  osd_file_close(fd);
  data.resize(got);
  return data;
}

void printText(const uint8_t *v, uint32_t len) {
  std::putchar('"');
  for (uint32_t i = 0; i < len; ++i) {
    const unsigned char c = v[i];
    if (c == '"' || c == '\\')
      std::printf("\\%c", c);
    else if (c < 0x20 || c == 0x7F)
      std::printf("\\x%02X", c);
    else
      std::putchar(c);  // code-page bytes above 0x7F pass as they are
  }
  std::putchar('"');
}

// Prints one item on a line: type, name or #nid, value. value and vlen
// describe the value as the buffer handle found it.
void printItem(TLV_ITEM *item, const uint8_t *value, uint32_t vlen, int depth) {
  std::printf("%*s%04X ", 2 * depth, "", tlv_typeGet(item));
  if (tlv_typeFid(item))
    std::printf("%s", tlv_dataFid(item));
  else
    std::printf("#%d", tlv_typeNid(item));
  if (tlv_typeConstructor(item)) {
    std::printf(vlen ? "\n" : " (empty)\n");
    return;
  }
  std::printf(" = ");
  if (tlv_typeData(item) >= TLV_DT_NUMTEXT) {
    const void *nul = std::memchr(value, 0, vlen);
    printText(value, nul ? static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - value) : vlen);
  } else {
    for (uint32_t i = 0; i < vlen && i < kShowBytes; ++i) std::printf(i ? " %02X" : "%02X", value[i]);
    if (vlen > kShowBytes) std::printf(" ... (%u bytes)", vlen);
    if (vlen == 0) std::printf("(no bytes)");
  }
  std::putchar('\n');
}

bool dumpLevel(COM_DLL *ctx, TLV_ADM *h, int depth, std::string &why);

// Prints an item and, for a constructor, the items inside it.
bool dumpItem(COM_DLL *ctx, TLV_ITEMREF *ref, int depth, std::string &why) {
  TLV_ITEM *item = ref->item;
  const uint32_t vlen = static_cast<uint32_t>(tlv_length(item) - (ref->value - item));
  printItem(item, ref->value, vlen, depth);
  if (!tlv_typeConstructor(item) || vlen == 0) return true;
  if (depth + 1 >= kMaxDepth) {
    why = "constructors nested more than " + std::to_string(kMaxDepth) + " levels deep";
    return false;
  }
  TLV_ADM *inner = tlviopen(ctx, nullptr, item, nullptr, 0, nullptr);
  if (!inner) {
    why = "constructor " + std::string(tlv_typeFid(item) ? tlv_dataFid(item) : "") +
          " does not hold well-formed items (error " + std::to_string(tlvgerrno(ctx)) + ")";
    return false;
  }
  const bool ok = dumpLevel(ctx, inner, depth + 1, why);
  tlv_close(inner);
  return ok;
}

bool dumpLevel(COM_DLL *ctx, TLV_ADM *h, int depth, std::string &why) {
  tlvcerrno(ctx);
  for (TLV_ITEMREF *r = tlv_sstart(h); r; r = tlv_snext(h))
    if (!dumpItem(ctx, r, depth, why)) return false;
  if (tlvgerrno(ctx) == TLV_ECORRUPT) {
    why = "an item runs past the end of its buffer or constructor";
    return false;
  }
  return true;
}

// Looks up a named item: "buffer.item" through the registry, a plain name in
// the buffer loaded. Returns the exit code.
int lookup(COM_DLL *ctx, TLV_ADM *loaded, const char *arg) {
  TLV_ADM *h = loaded;
  const char *name = arg;
  if (std::strchr(arg, '.')) {
    char *rest = nullptr;
    h = comgbid(ctx, arg, '.', &rest);
    name = rest;
    if (!h) {
      const int n = static_cast<int>(std::strcspn(arg, "."));
      std::fprintf(stderr, "%s: no buffer named \"%.*s\"\n", kProg, n, arg);
      return 1;
    }
  }
  TLV_ITEMREF *r = (name && *name) ? tlv_sitem(h, TLV_BYTES, name) : nullptr;
  if (!r) {
    std::fprintf(stderr, "%s: no item \"%s\" in buffer \"%s\"\n", kProg, name ? name : "", tlv_admBufName(h));
    return 1;
  }
  std::printf("lookup %s:\n", arg);
  std::string why;
  if (!dumpItem(ctx, r, 1, why)) {
    std::fprintf(stderr, "%s: %s\n", kProg, why.c_str());
    return 2;
  }
  return 0;
}

int run(COM_DLL *ctx, int argc, char **argv) {
  comSetarg(ctx, argc, argv);
  if (comfaopt(ctx, "help") || comfaopt(ctx, "info") || comfaopt(ctx, "?")) {
    com_info(kManual, kProg);
    return 0;
  }
  if (comfaopt(ctx, "date")) {
    com_date(kProg);
    return 0;
  }
  std::vector<const char *> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') return usage((std::string("unknown option ") + argv[i]).c_str());
    args.push_back(argv[i]);
  }
  if (args.empty() || args.size() > 2) return usage(args.empty() ? "no file given" : "too many arguments");

  const char *path = args[0];
  std::string why;
  const std::vector<uint8_t> data = readFile(path, why);
  if (!why.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProg, why.c_str());
    return 2;
  }

  // The buffer's name: the file's base name up to its first dot.
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::string name(base, std::strcspn(base, "."));
  if (name.empty()) name = "buffer";

  TLV_ADM *h = tlvopen(ctx, nullptr, static_cast<int32_t>(data.size()), 0, name.c_str(), 0, path);
  if (!h || (!data.empty() && tlv_wall(h, static_cast<int32_t>(data.size()), data.data()) == 0)) {
    std::fprintf(stderr, "%s: cannot load %s as a buffer (error %d)\n", kProg, path, tlvgerrno(ctx));
    return 2;
  }
  std::printf("%s: buffer \"%s\" from %s, %zu bytes\n", kProg, name.c_str(), path, data.size());
  if (!dumpLevel(ctx, h, 1, why)) {
    std::fprintf(stderr, "%s: %s is corrupt: %s\n", kProg, path, why.c_str());
    return 2;
  }
  return args.size() == 2 ? lookup(ctx, h, args[1]) : 0;
}

}  // namespace

int main(int argc, char **argv) {
  COM_DLL *ctx = comOpenDll();
  if (!ctx) {
    std::fprintf(stderr, "%s: cannot open the common-library context\n", kProg);
    return 2;
  }
  const int rc = run(ctx, argc, argv);
  std::fflush(stdout);
  comCloseDll();
  return rc;
}
