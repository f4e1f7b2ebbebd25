#!/bin/sh
# tools/git-hooks/commit-msg against messages and staged changes in a scratch
# repository: what it lets through and what it refuses.
#
#   sh tests/tools/commit_msg_test.sh PATH/TO/commit-msg
set -eu

hook="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
git init -q .
git config user.email test@example.invalid
git config user.name test

failures=0
# expect STATUS NAME MESSAGE: runs the hook on MESSAGE with the index as it is.
expect() {
  printf '%s' "$3" >message
  status=0
  sh "$hook" message 2>/dev/null || status=$?
  if [ "$status" -ne "$1" ]; then
    echo "FAIL: $2 (exit $status, wanted $1)"
    failures=$((failures + 1))
  fi
}

subject72="$(printf '%072d' 0 | tr 0 s)"
nl='
'

# A staged change of three lines: trivial.
printf 'a\nb\nc\n' >small
git add small
expect 0 "subject alone on a small change" "Fix a typo$nl"
expect 0 "subject of exactly 72 characters" "$subject72$nl"
expect 1 "subject of 73 characters" "${subject72}s$nl"
expect 0 "72 Chinese characters count as 72" "$(printf '%072d' 0 | sed 's/0/字/g')$nl"
expect 1 "long subject even on a fixup" "fixup! ${subject72}$nl"
expect 0 "comment lines are not the message" "# $subject72$subject72${nl}Short$nl"
expect 0 "empty message is left to git" "# nothing$nl"
git commit -q -m "small" --no-verify

# A staged change of forty lines: not trivial.
seq 1 40 >large
git add large
expect 1 "no body on a large change" "Add the large file$nl"
expect 1 "only comments below the subject" "Add the large file$nl$nl# Please enter the message$nl"
expect 1 "body without a blank line" "Add the large file${nl}Because it is needed.$nl"
expect 0 "body after a blank line" "Add the large file$nl${nl}Because it is needed.$nl"
expect 0 "fixup without a body" "fixup! Add the large file$nl"
expect 0 "merge without a body" "Merge branch 'core-hooks'$nl"
expect 1 "body only below the scissors line" \
  "Add the large file$nl# ------------------------ >8 ------------------------${nl}diff --git a/large b/large$nl"
PELIZO_TRIVIAL_LINES=100
export PELIZO_TRIVIAL_LINES
expect 0 "threshold from the environment" "Add the large file$nl"
unset PELIZO_TRIVIAL_LINES

# Installed as CONTRIBUTING.md says, git runs it.
git config core.hooksPath "$(dirname "$hook")"
if git commit -q -m "Add the large file" 2>/dev/null; then
  echo "FAIL: git commit took a large change without a body"
  failures=$((failures + 1))
fi
git commit -q -m "Add the large file" -m "Because it is needed." ||
  { echo "FAIL: git commit refused a message with a body"; failures=$((failures + 1)); }

# A binary file is never trivial.
printf '\000\001\002' >picture.png
git add picture.png
expect 1 "binary change without a body" "Add a picture$nl"

if [ "$failures" -ne 0 ]; then
  echo "commit_msg_test: $failures case(s) failed"
  exit 1
fi
echo "commit_msg_test: all cases passed"
