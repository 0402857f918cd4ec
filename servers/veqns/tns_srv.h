// Name server internals: the functions behind the name server's requests.
// Each answers the function's result (negative results travel to the
// client as their absolute value) and writes its reply items into "retd",
// its error items into "stat".
#pragma once

#include <cstdint>

// Appends a line for node with the system co and the state cs; -1 when the
// nodes file cannot be written, 90 for a value the file cannot hold.
int tns_newnode(const char *node, const char *co, const char *cs);
// Removes the lines of node (exact name); -1 when the file cannot be
// rewritten.
int tns_delnode(const char *node);
// "retd" gets one item per "key=value" field of node's line; 0 also when
// the node is not found.
int tns_getnode(const char *node);
// Tests the node's ambassador pipe: 0, -57 for a NetBIOS node, -44 when the
// pipe cannot be opened, or the provider look-up's code.
int tns_Connect(const char *node);
// Asks the node's ambassador for its identity ("platform", "release",
// "turnover", "gendate" into "retd").
int tns_tamconnect(const char *node);
// Error items of a failure: "msg" (text) and "rc" (the code) into "stat".
void tns_Error(const char *text, long code);
// True for a node name the nodes file and pipe names can carry: letters,
// digits, '.', '_', '-', at most 30 characters.
bool tns_validNode(const char *node);
