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
#include <cstdlib>
#include <cstring>
#include <string>

#include "tns_srv.h"
#include "veq/bind.h"
#include "veq/tns.h"
#include "veq/ups.h"

namespace {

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
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
