buf_op create, common, buf_ref(b)
b.name = "Smith"
b.amount = 12 + 30
buf_op fwrite, "saved.buf", buf_ref(b)
W = !basrc
buf_op create, common, buf_ref(c)
buf_op fread, "saved.buf", buf_ref(c)
R = !basrc
buf_op ftest, "saved.buf"
T0 = !basrc
file_op write, "not a buffer file", "plain.txt"
buf_op ftest, "plain.txt"
T2 = !basrc
buf_op ftest, "missing.buf"
T1 = !basrc
buf_op fremove, "saved.buf"
buf_op fremove, "saved.buf"
F = !basrc
