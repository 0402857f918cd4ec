// The repository's front: the request's parameters and how results reach the
// reply (dduu_comm.cpp, dduu_pack.cpp, dduu_ups.cpp).
#pragma once

#include <string>
#include <vector>

#include "dd.h"

// The parameters p0..p(count-1) of the request being served: texts or TLV
// images (type 0xB456); they stay the caller's.
void ddcomm_set_request(int count, char **params);
// The result-buffer name the request gave (empty: none).
const std::string &ddcomm_result_buffer();
// The form-attribute array this request brought, or null.
const std::vector<std::string> *ddcomm_form_attr();
void ddcomm_clear_form_attr();

// Item readers (each pushes onto the command stack).
void ddcomm_unitem(int n);
int ddcomm_mvitem(int n, std::string &out);
void ddcomm_buffer(int n);
void ddcomm_command();
int ddcomm_unbuffer(int n, int kind, const char *item, std::string *name);
void ddcomm_unlist(int n, const char *countItem, const char *base);
void ddcomm_unlist_ind(int n, const char *countItem, const char *base);
void ddcomm_unlist3(int n, const char *countItem, const char *a, const char *b, const char *c);
void ddcomm_unlist_attr(int n, const char *countItem, const char *base);
// Pushes the parameters of a layout code.
void ddcomm_layout(int code);

// Where packed items go: result buffer name ("retd", "stat" or another
// name), item name, value; 0 or the write's error. The default writes into
// the reply of the current request (veq_pack).
using ddcomm_sink = int (*)(const char *buffer, const char *item, const char *value);
void ddcomm_set_sink(ddcomm_sink sink);
// Writes (or replaces) one text item of the reply's status buffer "stat".
int ddcomm_stat(const char *item, const char *value);
// Writes one item into the request's result buffer; 0, or the error set
// (120/1017 without a result-buffer name, 119/1018 a failed write).
int ddcomm_pack(const char *value, const char *item);
