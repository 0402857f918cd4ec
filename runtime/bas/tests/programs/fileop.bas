buf_op create, common, buf_ref(st)
file_op status, "somewhere\", buf_ref(st)
S = !basrc
file_op write, "first", "A.TXT"
file_op mkdir, "X"
file_op mkdir, "X\A.TXT"
file_op copy, "A.TXT", "X"
C = !basrc
file_op read, "X\A.TXT\A.TXT", R
file_op write, "other", "B.TXT"
file_op rename, "A.TXT", "B.TXT"
N = !basrc
file_op read, "B.TXT", R2
file_op copy, "X", "X\inner\"
C2 = !basrc
file_op chmod, "B.TXT", "644"
file_op chmod, "B.TXT", "go-w,u+x"
H = !basrc
file_op chmod, "B.TXT", "u+"
H2 = !basrc
file_op read, "missing.txt", R3
M = !basrc
