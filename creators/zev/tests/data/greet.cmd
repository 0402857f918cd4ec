# The greeting of the branch sample: the branch its environment names.
printf 'greetings from %s\n' "$BRANCH"
