N = 5 + 2
var_op copy, N2, N
var_op copy, T, N2
D = "kept"
var_op move, D, missing
M = !basrc
K = D
S = "moved"
var_op move, S2, S
var_op test, S
G = !basrc
var_op clear, D
var_op remove, N
