// The error record of the ASCII converter's conversions (veq/asc_conv.h),
// shared with the ASCII-SDP writer and reader of veqasc.
#pragma once

#include <string>

// An error as the converter reports it ("err_msg", "rc", "ext_rc", "row").
struct ASC_ERR {
  int rc = 0;        // 0: no error
  long ext = 0;      // the detail code of the object-file handler
  int row = 0;       // line of the input text, 0 when the error has no position
  std::string msg;   // may be empty (the code alone is the report)
  std::string cause; // a data section that could not be packed: the message of the step that failed
};

// The state of conversions: the version-control ids and the error of the
// last conversion. One record serves any number of conversions, one at a
// time.
struct ASC_CONV {
  std::string outVcid;  // written into the header of every text when not empty (at most 79)
  std::string inVcid;   // read from the header of the last text read (at most 119)
  ASC_ERR err;
};
