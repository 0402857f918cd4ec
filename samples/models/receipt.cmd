# Receipt of a payment: account, amount and fee as the payments sample
# hands them over (each an argument of its own).
printf 'receipt %s amount %s fee %s\n' "$1" "$2" "$3"
