buf_op create, common, buf_ref(b)
b.key = "value"
buf_op wwrite, basrun.custom, buf_ref(b)
W = !basrc
buf_op wtest, basrun.custom
T = !basrc
buf_op create, common, buf_ref(c)
buf_op wread, basrun.custom, buf_ref(c)
R = !basrc
buf_op wremove, basrun.custom
buf_op wtest, basrun.custom
T2 = !basrc
buf_op wread, basrun.custom, buf_ref(c)
R2 = !basrc
obj_op slist, "basrun", "", S
obj_op list, "basrun", "Q", Q
Q = !basrc
