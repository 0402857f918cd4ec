// veqns: the name server. A server program (started by the ambassador)
// whose functions list, add, remove and show the nodes of the nodes file
// (veq/tns.h) and test whether a node's ambassador can be reached.
//
// Function requests: parameter 1 is the function name, parameter 2 the
// node name. Every function but "listnodes" answers 90 without a node
// name; an unknown function answers 90.
//   listnodes                 "retd": "nodelist" and "nodes"
//   newnode <node> <buffer>   buffer items "co" (required) and "cs"
//                             (default "enabled"); then as listnodes
//   delnode <node>            then as listnodes
//   getnode <node>            "retd": one item per key of the node's line
//   chkconnection <node>      result only; errors in "stat"
//   tamconnect <node>         "retd": platform, release, turnover, gendate
//
// Started by hand it serves nothing: it answers -help, -info and -date, and
// without the pipe the ambassador names in UPS_PORT it says how it is
// started and ends with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tns_srv.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/tns.h"
#include "veq/ups.h"
#include "veq/usage.h"

namespace {

const char *const kManual[] = {
    "NAME",
    "    veqns - the VEQ name server",
    "",
    "SYNOPSIS",
    "    veqns                      (started by the ambassador, veqtam)",
    "    veqns -help | -info | -date",
    "",
    "DESCRIPTION",
    "    Keeps the nodes file, the list of the nodes on which ambassadors and",
    "    servers run: lists, adds, removes and shows nodes and tests whether",
    "    a node's ambassador can be reached. It is a server program: the",
    "    ambassador starts it when a client loads the server of a capability",
    "    line that names veqns, and it serves requests on the pipe the",
    "    ambassador gives it. Functions (parameter 1; parameter 2 the node):",
    "    listnodes, newnode node buffer (items co, cs), delnode node,",
    "    getnode node, chkconnection node, tamconnect node.",
    "    Started by hand without that pipe it says so and ends with 0.",
    "",
    "ENVIRONMENT",
    "    UPS_PORT      the server's pipe, set by the ambassador",
    "    VEQAPPL       the application directory; the nodes file is",
    "                  $VEQAPPL/servers/tns/nodes",
    "    TAM_PORT      the ambassador's pipe, for tamconnect and",
    "                  chkconnection of this node",
    "",
    "EXAMPLE",
    "    A capability line (in a file named by VEQ_RADAZE) for the",
    "    ambassador, and the server started through it:",
    "        veqns : fn=veqns : us=multi : as=all : du=permanent",
    "        veqres -load veqns",
    "",
    nullptr,
};

// The informational options; true when one was given.
bool infoOption(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (veq_usageOpt(argv[i]) == VEQ_USAGE_HELP) return com_info(kManual, "veqns");
    if (!std::strcmp(argv[i], "-date")) return com_date("veqns");
  }
  return false;
}

int listnodes() {
  char *list = nullptr, *nodes = nullptr;
  int rc = tns_listnodes(&list, &nodes);
  if (rc == 0) rc = veq_pack(UPS_P_REPLACE, UPS_T_TEXT, list, "nodelist", nullptr);
  if (rc == 0) rc = veq_pack(UPS_P_REPLACE, UPS_T_TEXT, nodes, "nodes", nullptr);
  std::free(list);
  std::free(nodes);
  return rc;
}

// The text item `name` of the buffer parameter, or null.
const char *bufferItem(const char *image, const char *name) {
  char *value = nullptr;
  if (veq_unpack(8, image, &value, name) != 0) return nullptr;
  return value;
}

int newnode(const char *node) {
  int type = 0;
  const char *image = veq_get_par(3, &type);
  if (!image || type != UPS_T_TLV) return 90;
  const char *co = bufferItem(image, "co");
  const char *cs = bufferItem(image, "cs");
  if (!co) return 90;
  const int rc = tns_newnode(node, co, cs && *cs ? cs : "enabled");
  return rc ? rc : listnodes();
}

int16_t tns_func(int argc, char **argv, int, char **) {
  const std::string fn = argc > 1 && argv[1] ? argv[1] : "";
  if (fn == "listnodes") return static_cast<int16_t>(listnodes());
  const char *node = argc > 2 && argv[2] ? argv[2] : "";
  if (!*node) return 90;
  int rc = 90;
  if (fn == "newnode") {
    rc = newnode(node);
  } else if (fn == "delnode") {
    rc = tns_delnode(node);
    if (rc == 0) rc = listnodes();
  } else if (fn == "getnode") {
    rc = tns_getnode(node);
  } else if (fn == "chkconnection") {
    rc = tns_Connect(node);
  } else if (fn == "tamconnect") {
    rc = tns_tamconnect(node);
  }
  return static_cast<int16_t>(rc);
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = tns_func;
  comOpenDll();
  if (infoOption(argc, argv)) return 0;
  if (!std::getenv("UPS_PORT")) {
    std::fprintf(stderr,
                 "veqns: a server started by the ambassador (veqtam) when a client loads it; "
                 "nothing to serve without UPS_PORT (veqns -help)\n");
    return 0;
  }
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
