// Name service: the nodes file, which describes the nodes of the LAN on
// which ambassadors and servers run, and the look-ups other programs make in
// it (the ambassador's server nodes, a node's transport provider and
// NetBIOS names). The name server veqns lists, adds, removes and shows its
// lines.
//
// Nodes file: "<VEQAPPL>\servers\tns\nodes", a text file, one line per node:
//   <node>:<field>:<field>...
// A line starting with '#' is a comment (the provider look-ups also skip
// lines starting with '*'). Fields are "key=value"; the provider may stand
// bare as the second field ("nb", "np", "so"), and a line whose second field
// is "nb" has the NetBIOS service name as its third. Keys: pt provider
// ("nb", "np", "so"), ad NetBIOS name, sc NetBIOS service name, co operating
// system, cs connection state ("disabled" or anything else, "enabled").
// Values are cleaned: a '"' starts a quoted part kept as it is (quotes
// removed); outside quotes characters of code 32 and below are removed; in
// a value "${NAME}" is replaced by the variable's value (nothing when unset).
// Lines are read up to 200 characters; the rest of a longer line is ignored.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Provider types.
enum : int32_t { TNS_NETBIOS = 1, TNS_NPIPE = 2, TNS_SOCKETS = 5 };

// Provider record of a pipe name.
struct TNS_PROVIDER {
  int32_t type;        // TNS_..., 0 none (local name), -1 unknown
  char node[31];       // node of a "\node\<node>\..." name, else empty
  char path[61];       // the pipe's name on that node
  char nbname[31];     // NetBIOS name (key ad, else the node name)
  char nbservice[31];  // NetBIOS service name (default "veqlam")
};

// The nodes file's path (system form, '\' separated) under the application
// directory; valid until the next call.
const char *tns_nodesFile(void);
// The same file under the root directory (VEQROOT), read first by the
// provider look-ups.
const char *tns_rootNodesFile(void);
// Fills *list with "<li>" node "\t" co "\t" state per node line and *nodes
// with the enabled nodes, each followed by ','. Both are malloc'ed (free()
// them). 0, also when the file cannot be opened (both empty); 51 out of
// memory.
int tns_listnodes(char **list, char **nodes);
// Splits the pipe name, finds the node's provider type and, for NetBIOS,
// its service and NetBIOS names. 0, or -1 when the name cannot be split.
int tns_provider(const char *pipe, TNS_PROVIDER *rec);
// "\node\<node>\<path>" gives node and path (the path from that '\'); any
// other name is all path. 0, or -1 for "\node\" without a further '\' or a
// part too long for the record.
int tns_paddress(const char *pipe, TNS_PROVIDER *rec);
// The provider type of the first line of the node (compared without case)
// that names one; 0 for an empty name; -1 when none or no file.
int tns_ptype(const char *node);
// NetBIOS service name of the node into out (size bytes): the third field
// of an "nb" line, else key sc. 0, or -1 when the node is not found.
int tns_nbservice(const char *node, char *out, std::size_t size);
// NetBIOS name of the node into rec->nbname: key ad, else the node name.
// 0, or -1 when the node is not found.
int tns_nbnode(const char *node, TNS_PROVIDER *rec);
// Cleans the line and puts the value of key into out (size bytes): 1, or 0
// with out empty when the line has no such key.
int tns_scanline(const char *line, const char *key, char *out, std::size_t size);

}  // extern "C"
