// upxcall: calls a function of a server through the ambassador of this user
// (TAM_PORT) and prints the reply.
//
//   upxcall <server> [parameter ...]
//
// Each parameter becomes the next request parameter p1, p2, ...:
//   text            a text parameter (-t text for one that begins with '-')
//   -f name=value   a field of a buffer parameter; consecutive fields make
//                   one buffer, a lone '-' ends it (the next -f starts another)
//   -r name         also print the result buffer `name` (not a parameter)
//
// Output: "sr <code>", then one line "<buffer> <name>=<value>" per item of
// "retd", "stat" and each -r buffer the reply holds. Exit status: the
// server's return code when it is 0 to 125, 126 above, 2 when the call
// itself failed (negative return code), 1 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/upx.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: upxcall <server> [text | -t text | -f name=value | - | -r buffer] ...",
    "    calls a function of <server> through this user's ambassador (TAM_PORT)",
    "    and prints \"sr <code>\" and the items of \"retd\", \"stat\" and each -r buffer;",
    "    texts become p1, p2, ...; consecutive -f fields form one buffer parameter",
    "    (a lone - ends it). Exit status: the server's return code (126 above 125),",
    "    2 when the call itself failed, 1 a usage error.",
    nullptr,
};

int usage() {
  std::fprintf(stderr, "%s\n", kUsage[0]);
  return 1;
}

void print(const char *buffer) {
  char **list = nullptr;
  if (upx_glst(buffer, &list) != 0 || !list) return;
  for (char **p = list; *p; ++p) std::printf("%s %s\n", buffer, *p);
  std::free(list);
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "upxcall")) return 0;
  if (argc < 2 || !*argv[1] || argv[1][0] == '-') return usage();
  comOpenDll();
  std::vector<std::string> shown{"retd", "stat"};
  int index = 0;         // last parameter written
  bool inBuffer = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-f" || a == "-t" || a == "-r") {
      if (i + 1 >= argc) return usage();
      const char *v = argv[++i];
      if (a == "-r") {
        shown.emplace_back(v);
        continue;
      }
      if (a == "-t") {
        inBuffer = false;
        if (upx_pstr(++index, v) != 0) return usage();
        continue;
      }
      const char *eq = std::strchr(v, '=');
      if (!eq || eq == v) return usage();
      if (!inBuffer) ++index;
      inBuffer = true;
      if (upx_pfld(index, std::string(v, static_cast<std::size_t>(eq - v)).c_str(), eq + 1) != 0) return usage();
    } else if (a == "-") {
      inBuffer = false;
    } else {
      inBuffer = false;
      if (upx_pstr(++index, a.c_str()) != 0) return usage();
    }
  }
  const int sr = upx_exch(argv[1]);
  std::printf("sr %d\n", sr);
  if (sr < 0) {
    const int reason = upx_get_errno();
    std::fprintf(stderr, "upxcall: the call of %s failed (%d, reason %d): %s\n", argv[1], sr, reason,
                 upx_errtext(sr, reason));
  } else {
    for (const std::string &b : shown) print(b.c_str());
  }
  std::fflush(stdout);
  upx_end();
  comCloseDll();
  return sr < 0 ? 2 : sr > 125 ? 126 : sr;
}
