// The built-in element description of the graph control: the vocabulary of
// VEQ-Basic graph programs (step kinds and their numbers, fields, bins,
// expand marks and the debugger's pictures). Held as 22 parts joined
// without separators; its line delimiter is '@'.
#include "ged_default.h"

namespace {

const char *const kParts[gedDefaultPartCount] = {
    "Linedelim=@",
    "Namedelim=:@",
    "Attrdelim=;@",
    "Valuedelim=,@",
    "Breakpoint:class=bitmap;org=dll;name=breakpoint;dll=veqged$$.dll@",
    "Cursor:class=bitmap;org=dll;name=cursor;dll=veqged$$.dll@",
    "Condition:class=condfield;visible=true;frame=true;input=yes;fullWidth=yes;height=16;width=100;nid=1@",
    "Subroutine:class=condfield;visible=true;frame=true;input=yes;fullWidth=yes;height=16;width=100;nid=2@",
    "Comment:class=field;visible=true;frame=true;input=yes;pos=326;height=16;width=290;nid=3@",
    "Expand:class=expand;bitmap=veqged$$.plus;bitmapOpen=veqged$$.minus@",
    "SaveBin:class=savebin;bitmap=veqged$$.clossave;bitmapOpen=veqged$$.opensave;file=\"d:\\temp\\save.nsk\"@",
    "DropBin:class=dropbin;bitmap=veqged$$.closdrop;bitmapOpen=veqged$$.opendrop@",
    "Main:class=head;bitmap=veqged$$.main;nid=1024@",
    "Iteration:class=node;bitmap=veqged$$.iter;field=Comment;field=Condition;nid=1@",
    "Condition:class=node;bitmap=veqged$$.cond;field=Comment;field=Condition;nid=2@",
    "Switch:class=node;bitmap=veqged$$.select;field=Comment;nid=3@",
    "Processing:class=leaf;bitmap=veqged$$.proc;field=Comment;nid=4@",
    "Subroutine:class=leaf;bitmap=veqged$$.subr;field=Comment;field=Subroutine;nid=5@",
    "Break:class=leaf;bitmap=veqged$$.break;field=Comment;nid=6@",
    "Except:class=node;bitmap=veqged$$.except;field=Comment;nid=9@",
    "Deffunc:class=leaf;bitmap=veqged$$.func;field=Comment;nid=7@",
    "Defstruc:class=leaf;bitmap=veqged$$.struct;field=Comment;nid=8@",
};

}  // namespace

const char *const *gedDefaultParts() { return kParts; }

const std::string &gedDefaultDescription() {
  static const std::string text = [] {
    std::string t;
    for (const char *p : kParts) t += p;
    return t;
  }();
  return text;
}
