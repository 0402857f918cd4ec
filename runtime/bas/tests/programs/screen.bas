[main]
rem The status-line indicators: set, res and def (as res) switch, tog toggles.
mode set, gu
gset = sys(4)
mode res, gu
gres = sys(4)
mode set, gu
mode def, gu
gdef = sys(4)
mode tog, gu
gtog = sys(4)
rem Messages and the status line reach their handlers (nothing is drawn).
msg_op error, bz, "alarm and kind 8"
msg_op write, ""
sts_op write, "status"
rem No soft-key bar: the reference is empty.
SK = "before"
key_op get_sk, SK
rem A tool-bar element whose buffer shows no box: 1.
tool_op Remove, "nobox"
remove = !basrc
rem No dialog box can be made without its hook: 2, and the program's own
rem buffer stays open.
buf_op create, common, buf_ref(mine)
mine.k = "kept"
tool_op AttachFirst, "mine", BOX1, Upper
attach = !basrc
still = mine.k
rem A plug-in control operation without its hook is not built: error 7.
gtc_op control, X
notreached = "yes"
