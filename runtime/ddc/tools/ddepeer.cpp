// ddepeer: a DDE partner of its own on veqpm's DDE, for trying the
// runtime's DDE server and client against an independent program.
//
//   ddepeer serve APP TOPIC [item=value ...]
//       answers initiates on APP and TOPIC (and APP's System topic), serves
//       requests, pokes, advise links (each starts with the item's present
//       value, when it holds one) and executes until SIGTERM or SIGINT
//       comes, or its standard input ends when that is a pipe; prints one
//       line per message it gets, and the items it holds at the end.
//   ddepeer request APP TOPIC ITEM
//   ddepeer poke APP TOPIC ITEM VALUE
//   ddepeer advise APP TOPIC ITEM [MS]     (prints data for MS ms, 2000)
//   ddepeer execute APP TOPIC COMMAND
//       one conversation as a client; prints what comes back.
//
// A server answers a post of WM_USER + 1 (mp1 the sender's window) with
// WM_USER + 2 to that window.
//
// Output lines: "initiate APP TOPIC", "request ITEM", "poke ITEM=VALUE",
// "advise ITEM", "served ITEM=VALUE", "unadvise ITEM", "execute COMMAND", "terminate",
// "data ITEM=VALUE", "ack ITEM 0xSTATUS", "no answer". Exit status 0 when
// the client got what it asked for, 1 otherwise, 2 for bad arguments.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "veq/usage.h"
#include "veq/pm.h"
#include "veq/pm_dde.h"

namespace {

PM_HAB g_hab = 0;
std::string g_app, g_topic;
std::map<std::string, std::string> g_items;
std::map<std::string, std::vector<PM_HWND>> g_links;  // item -> clients
std::map<PM_HWND, std::string> g_convTopic;  // client -> topic
PM_HWND g_partner = 0;
bool g_done = false, g_ok = false;
std::string g_want;  // the item a client waits for

void say(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

std::string dataText(const PM_DDEINFO &in) {
  if (!in.data) return "";
  std::string s(reinterpret_cast<const char *>(in.data),
                strnlen(reinterpret_cast<const char *>(in.data), in.dataSize));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

void sendText(PM_HWND to, PM_HWND from, const std::string &item, const std::string &value, uint16_t status) {
  std::string d = value + "\r\n";
  PM_DDESEG s = pm_ddeAlloc(item.c_str(), status, DDEFMT_TEXT, d.c_str(), static_cast<uint32_t>(d.size() + 1));
  if (s && !pm_ddePost(to, from, WM_DDE_DATA, s)) pm_ddeFree(s);
}

void ackBack(PM_HWND to, PM_HWND from, PM_DDESEG seg, uint16_t status) {
  pm_ddeSetStatus(seg, status);
  if (!pm_ddePost(to, from, WM_DDE_ACK, seg)) pm_ddeFree(seg);
}

PM_MR serverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND client = static_cast<PM_HWND>(mp1);
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  PM_DDEINFO in{};
  // A plain post is answered with a plain post (the round trip a DDE
  // exchange is measured against).
  if (msg == WM_USER + 1) {
    pm_postMsg(client, WM_USER + 2, h, mp2);
    return 0;
  }
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return pm_defWindowProc(h, msg, mp1, mp2);
  if (msg == WM_DDE_TERMINATE) {
    say("terminate");
    for (auto &[item, v] : g_links) std::erase(v, client);
    pm_ddePost(client, h, WM_DDE_TERMINATE, 0);
    return 0;
  }
  if (!pm_ddeRead(seg, &in)) return 0;
  std::string item = in.item;
  switch (msg) {
    case WM_DDE_INITIATE: {
      std::string topic = dataText(in);
      if (item == g_app && (topic == g_topic || same(topic, "System"))) {
        say("initiate " + item + " " + topic);
        g_convTopic[client] = topic;
        pm_ddeRespond(client, h, item.c_str(), topic.c_str());
      }
      return 0;  // the initiator's segment
    }
    case WM_DDE_REQUEST: {
      say("request " + item);
      if (same(g_convTopic[client], "System")) {
        if (same(item, "Topics") && in.format == DDEFMT_TEXT) {
          sendText(client, h, item, g_topic, DDE_FRESPONSE);
          pm_ddeFree(seg);
        } else {
          ackBack(client, h, seg, static_cast<uint16_t>(in.status & ~DDE_FACK));
        }
        return 0;
      }
      auto it = g_items.find(item);
      if (it != g_items.end() && in.format == DDEFMT_TEXT) {
        sendText(client, h, item, it->second, DDE_FRESPONSE);
        pm_ddeFree(seg);
      } else {
        ackBack(client, h, seg, static_cast<uint16_t>(in.status & ~DDE_FACK));
      }
      return 0;
    }
    case WM_DDE_POKE: {
      std::string v = dataText(in);
      say("poke " + item + "=" + v);
      g_items[item] = v;
      for (PM_HWND c : g_links[item]) sendText(c, h, item, v, 0);
      ackBack(client, h, seg, DDE_FACK);
      return 0;
    }
    case WM_DDE_ADVISE: {
      say("advise " + item);
      g_links[item].push_back(client);
      ackBack(client, h, seg, DDE_FACK);
      // A link starts with the value the server holds.
      auto it = g_items.find(item);
      if (it != g_items.end()) {
        say("served " + item + "=" + it->second);
        sendText(client, h, item, it->second, 0);
      }
      return 0;
    }
    case WM_DDE_UNADVISE:
      say("unadvise " + item);
      std::erase(g_links[item], client);
      ackBack(client, h, seg, DDE_FACK);
      return 0;
    case WM_DDE_EXECUTE:
      say("execute " + dataText(in));
      ackBack(client, h, seg, DDE_FACK);
      return 0;
  }
  pm_ddeFree(seg);
  return 0;
}

PM_MR clientProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_DDESEG seg = static_cast<PM_DDESEG>(mp2);
  PM_DDEINFO in{};
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return pm_defWindowProc(h, msg, mp1, mp2);
  if (msg == WM_DDE_TERMINATE) {
    g_done = true;
    return 0;
  }
  if (!pm_ddeRead(seg, &in)) return 0;
  if (msg == WM_DDE_INITIATEACK) {
    if (!g_partner) g_partner = static_cast<PM_HWND>(mp1);
  } else if (msg == WM_DDE_DATA) {
    say(std::string("data ") + in.item + "=" + dataText(in));
    if (in.item == g_want) g_ok = true;
    if (in.status & DDE_FACKREQ) {
      PM_DDESEG a = pm_ddeAlloc(in.item, DDE_FACK, DDEFMT_TEXT, nullptr, 0);
      if (a && !pm_ddePost(static_cast<PM_HWND>(mp1), h, WM_DDE_ACK, a)) pm_ddeFree(a);
    }
    if (in.status & DDE_FRESPONSE) g_done = true;
  } else if (msg == WM_DDE_ACK) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%04x", in.status);
    say(std::string("ack ") + in.item + " " + b);
    g_ok = g_ok || (in.status & DDE_FACK) != 0;
    g_done = g_done || g_want.empty() || !(in.status & DDE_FACK);
  }
  pm_ddeFree(seg);
  return 0;
}

// Runs the queue until done or ms pass.
void pump(int ms, const bool *done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PM_QMSG m;
  while ((!done || !*done) && std::chrono::steady_clock::now() < end) {
    if (pm_peekMsg(g_hab, &m, 0, 0, 0, PM_REMOVE)) {
      if (m.msg == WM_QUIT) return;
      pm_dispatchMsg(g_hab, &m);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

int serve(int argc, char **argv) {
  for (int i = 4; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    if (!eq) return 2;
    g_items[std::string(argv[i], static_cast<size_t>(eq - argv[i]))] = eq + 1;
  }
  pm_registerClass(g_hab, "DdePeerServer", serverProc, 0, 0);
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, "DdePeerServer", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0,
                              nullptr, nullptr);
  if (!w) return 1;
  say("serving " + g_app + " " + g_topic);
  // A signal, or the end of a pipe on standard input, ends the loop.
  static std::atomic<bool> quit{false};
  struct stat st;
  if (fstat(0, &st) == 0 && S_ISFIFO(st.st_mode)) {
    std::thread([] {
      char b[256];
      while (std::fgets(b, sizeof b, stdin)) {
      }
      quit = true;
    }).detach();
  }
  signal(SIGTERM, [](int) { quit = true; });
  signal(SIGINT, [](int) { quit = true; });
  while (!quit) pump(50, nullptr);
  for (auto &[item, v] : g_items) say("item " + item + "=" + v);
  std::fflush(stdout);
  _exit(0);  // the reader thread may still block on standard input
}

int client(const std::string &op, int argc, char **argv) {
  pm_registerClass(g_hab, "DdePeerClient", clientProc, 0, 0);
  PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "DdePeerClient", "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0,
                              nullptr, nullptr);
  if (!w || argc < 5) return 2;
  pm_ddeInitiate(w, g_app.c_str(), g_topic.c_str());
  if (!g_partner) {
    say("no answer");
    return 1;
  }
  std::string item = argv[4];
  PM_DDESEG s = 0;
  uint32_t msg = 0;
  if (op == "request") {
    s = pm_ddeAlloc(item.c_str(), 0, DDEFMT_TEXT, nullptr, 0);
    msg = WM_DDE_REQUEST;
    g_want = item;
  } else if (op == "poke" && argc >= 6) {
    std::string d = std::string(argv[5]) + "\r\n";
    s = pm_ddeAlloc(item.c_str(), DDE_FACKREQ, DDEFMT_TEXT, d.c_str(), static_cast<uint32_t>(d.size() + 1));
    msg = WM_DDE_POKE;
  } else if (op == "advise") {
    s = pm_ddeAlloc(item.c_str(), DDE_FACKREQ, DDEFMT_TEXT, nullptr, 0);
    msg = WM_DDE_ADVISE;
    g_want = item;
  } else if (op == "execute") {
    s = pm_ddeAlloc("", DDE_FACKREQ, DDEFMT_TEXT, item.c_str(), static_cast<uint32_t>(item.size() + 1));
    msg = WM_DDE_EXECUTE;
  } else {
    return 2;
  }
  if (!s || !pm_ddePost(g_partner, w, msg, s)) {
    say("no answer");
    return 1;
  }
  if (op == "advise") {
    pump(argc >= 6 ? std::atoi(argv[5]) : 2000, nullptr);
  } else {
    pump(3000, &g_done);
    if (!g_done) say("no answer");
  }
  pm_ddePost(g_partner, w, WM_DDE_TERMINATE, 0);
  pump(200, nullptr);
  return g_ok ? 0 : 1;
}

}  // namespace

const char *const kUsage[] = {
    "usage: ddepeer serve APP TOPIC [item=value ...]",
    "       ddepeer request APP TOPIC ITEM",
    "       ddepeer poke APP TOPIC ITEM VALUE",
    "       ddepeer advise APP TOPIC ITEM [MS]",
    "       ddepeer execute APP TOPIC COMMAND",
    "    serve answers conversations on APP and TOPIC until SIGTERM or SIGINT, or",
    "    until its standard input ends when that is a pipe; the others hold one",
    "    conversation as a client and print what comes back (advise for MS ms)",
    nullptr,
};

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "ddepeer")) return 0;
  if (argc < 4) return veq_usageFail(kUsage, 2);
  if (!std::getenv("VEQ_DISPLAY")) setenv("VEQ_DISPLAY", "headless", 1);
  g_hab = pm_initialize();
  if (!g_hab || !pm_createMsgQueue(g_hab, 0) || !pm_openPostPort(nullptr, nullptr)) {
    std::fprintf(stderr, "ddepeer: no window system\n");
    return 1;
  }
  std::string op = argv[1];
  g_app = argv[2];
  g_topic = argv[3];
  if (op == "serve") return serve(argc, argv);
  return client(op, argc, argv);
}
