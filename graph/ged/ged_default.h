// The built-in element description of the graph control.
#pragma once

#include <string>

enum { gedDefaultPartCount = 22 };

// The 22 parts as the control holds them.
const char *const *gedDefaultParts();
// The parts joined (1,351 characters).
const std::string &gedDefaultDescription();
