// echosrv: the test server of the server runtime, the server client and the
// client call library. Started by the ambassador, or directly by a test with
// UPS_PORT set. argv[1] of a function request is the function name:
//
//   echo a1 a2 ...     every argument comes back in "retd": a text argument
//                      as text item "a<n>" (n counts the arguments from 1),
//                      a buffer argument with its own items; item "n" holds
//                      the argument count; sr = the argument count
//   sr <value>         sr = the decimal value (negative ones arrive as their
//                      absolute value); nothing else
//   noop               sr 0, nothing else (the empty request)
//   sleep <ms>         waits <ms> milliseconds, then sr 0
//   early <ms>         replies at once with sr 0 (veq_return), then waits
//                      <ms> milliseconds before the next request is read
//   named <buf> <item> <value> [<item> <value> ...]
//                      writes the text items into the result buffer <buf>
//                      (veq_pack flag 0x200: "retd", "stat" or a named
//                      buffer); sr 0, or the veq_pack code
//   unpack <buffer>    the buffer argument's items come back in "retd" as
//                      text items, through veq_unpack flag 4; sr = their count
//   client             "retd" gets the current client and server as text
//                      items: pid, uid, gid (from the pipe peer), node, user,
//                      tty, cwd, name (server), occ, usage
//   profile <section> <key>
//                      "retd" item "value" = the profile value; sr = the code
//   after              replies at once with sr 0, then makes a veq_pack
//                      (kept for "afterpack") and returns 7, which no
//                      second reply carries
//   afterpack          sr = the code of that last veq_pack (97)
//   walk a1 a2 ...     walks the parameters with veq_get_par "first" and
//                      "next": "retd" items "w0", "w1", ... (the function
//                      name first), "t0", "t1", ... their types, "len" the
//                      length veq_gpar gives for element 2; sr = the count
//   counts             "retd" items "opens" and "closes": how often the
//                      open and close callbacks ran so far, and "records":
//                      how many client records the runtime holds
//   pack8              veq_pack of type 8 with "a=b=c", "noeq" and "k=v",
//                      then with flag 0x80 into "stat" after an item "gone
// Any other function name: sr 1. Function code 112 (terminal id) is answered
// by the runtime from UPS_VTID.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ups_int.h"
#include "veq/bind.h"
#include "veq/ups.h"

namespace {

int afterPack = 0;
int opens = 0;
int closes = 0;

void onOpen() { ++opens; }
void onClose(UPS_CLNT *) { ++closes; }

int pack(const char *item, const std::string &value) {
  return veq_pack(UPS_P_REPLACE, UPS_T_TEXT, value.c_str(), item, nullptr);
}

void waitMs(const char *text) {
  const long ms = text ? std::strtol(text, nullptr, 10) : 0;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int16_t echoFunc(int argc, char **argv, int, char **) {
  const std::string fn = argc > 1 && argv[1] ? argv[1] : "";
  if (fn == "echo") {
    int n = 0;
    for (int i = 2; i < argc; ++i) {
      ++n;
      int type = 0;
      char *p = veq_get_par(static_cast<unsigned>(i), &type);
      if (type == UPS_T_TLV) {
        if (int rc = veq_pack(UPS_P_REPLACE, UPS_T_TLV, p, nullptr, nullptr)) return static_cast<int16_t>(rc);
      } else {
        const std::string name = "a" + std::to_string(n);
        pack(name.c_str(), p ? p : "");
      }
    }
    pack("n", std::to_string(n));
    return static_cast<int16_t>(n);
  }
  if (fn == "sr") return static_cast<int16_t>(argc > 2 ? std::atoi(argv[2]) : 0);
  if (fn == "noop") return 0;
  if (fn == "sleep") {
    waitMs(argc > 2 ? argv[2] : nullptr);
    return 0;
  }
  if (fn == "early") {
    veq_return(0);
    waitMs(argc > 2 ? argv[2] : nullptr);
    return 0;
  }
  if (fn == "named") {
    if (argc < 3) return 90;
    for (int i = 3; i + 1 < argc; i += 2) {
      if (int rc = veq_pack(UPS_P_NAMED | UPS_P_REPLACE, UPS_T_TEXT, argv[i + 1], argv[i], argv[2]))
        return static_cast<int16_t>(rc);
    }
    return 0;
  }
  if (fn == "unpack") {
    char **vec = nullptr;
    if (argc < 3) return 90;
    if (int rc = veq_unpack(4, argv[2], &vec, nullptr)) return static_cast<int16_t>(rc);
    int n = 0;
    while (vec[n]) ++n;
    if (int rc = veq_pack(UPS_P_REPLACE, UPS_T_ENV, vec, nullptr, nullptr)) return static_cast<int16_t>(rc);
    return static_cast<int16_t>(n);
  }
  if (fn == "client") {
    pack("pid", std::to_string(veq_gpid()));
    pack("uid", std::to_string(veq_guid()));
    pack("gid", std::to_string(veq_ggid()));
    pack("node", veq_gndname());
    pack("user", veq_GetUserName());
    pack("tty", veq_gtty());
    pack("cwd", veq_gcwd());
    pack("name", veq_gname());
    pack("occ", veq_gocc() ? veq_gocc() : "");
    pack("usage", veq_gusage() ? veq_gusage() : "");
    return 0;
  }
  if (fn == "profile") {
    char value[64];
    const int rc = veq_GetProfileString(argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr, value,
                                        sizeof value);
    pack("value", value);
    return static_cast<int16_t>(rc);
  }
  if (fn == "after") {
    veq_return(0);
    afterPack = veq_pack(0, UPS_T_TEXT, "x", "pack", nullptr);
    return 7;
  }
  if (fn == "afterpack") return static_cast<int16_t>(afterPack);
  if (fn == "walk") {
    int n = 0, type = 0;
    for (char *p = veq_get_par(UPS_PAR_FIRST, &type); p; p = veq_get_par(UPS_PAR_NEXT, &type), ++n) {
      pack(("w" + std::to_string(n)).c_str(), type == UPS_T_TLV ? "<tlv>" : p);
      pack(("t" + std::to_string(n)).c_str(), std::to_string(type));
    }
    char *copy = nullptr;
    int len = 0;
    veq_gpar(2, &type, &copy, &len);
    std::free(copy);
    pack("len", std::to_string(len));
    return static_cast<int16_t>(n);
  }
  if (fn == "counts") {
    pack("opens", std::to_string(opens));
    pack("closes", std::to_string(closes));
    pack("records", std::to_string(veq::ups::ups_nclients()));
    return 0;
  }
  if (fn == "pack8") {
    const char *vec[] = {"a=b=c", "noeq", "k=v", nullptr};
    if (int rc = veq_pack(0, UPS_T_ENV, vec, nullptr, nullptr)) return static_cast<int16_t>(rc);
    veq_pack(UPS_P_STAT, UPS_T_TEXT, "x", "gone", nullptr);
    const char *last[] = {"s=1", nullptr};
    return static_cast<int16_t>(veq_pack(UPS_P_STAT | UPS_P_CLEAR, UPS_T_ENV, last, nullptr, nullptr));
  }
  return 1;
}

}  // namespace

const char *const kUsage[] = {
    "usage: echosrv   (a test server: the ambassador, veqtam, starts it when a client",
    "    loads it, or a test with UPS_PORT set) answers echo, sr, noop, sleep ...",
    nullptr,
};

int main(int argc, char **argv, char **envp) {
  ups_funcs.usage = kUsage;
  ups_funcs.func = echoFunc;
  ups_funcs.close = onClose;
  veq_RegOpen(onOpen);
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
