#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of kestrane-cli, as bash calls it: the words of a
# command line split at COMP_WORDBREAKS, then what it offers.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
source "$1"

failures=0
# check "WORD WORD ..." "what must be offered": the last word is being completed
# (a trailing space: an empty word). Right after "--jobs=" bash gives the
# words "--jobs" "=", and "=" is the word being completed.
check() {
  COMP_WORDS=($1)
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kestrane_cli
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$2" ]; then
    echo "completion_test: '$1' offered '$got', want '$2'" >&2
    failures=$((failures + 1))
  fi
}

check "kestrane-cli --jobs =" "1 2 4 8 16 32 64"
check "kestrane-cli --jobs = 1" "1 16"
check "kestrane-cli --jobs " "1 2 4 8 16 32 64"
check "kestrane-cli -j 6" "64"
check "kestrane-cli --header =" "'Referer:  'Cookie:  'User-Agent:  'Authorization: "
check "kestrane-cli --header = R" "'Referer: "
check "kestrane-cli --aria2-rpc = http://127" "http://127.0.0.1:6800/jsonrpc"
check "kestrane-cli --aria2-rpc-" "--aria2-rpc-proxy"
check "kestrane-cli --aria2-rpc" "--aria2-rpc= --aria2-rpc-proxy"
check "kestrane-cli --ver" "--version"
check "kestrane-cli --co" "--code= --cookies="
check "kestrane-cli --coo" "--cookies="
check "kestrane-cli --rate =" "0 0.5 1 2"
check "kestrane-cli --download-agent = " ""
check "kestrane-cli --code = " ""
check "kestrane-cli --user" "--user-agent="
check "kestrane-cli -- --j" ""
exit $((failures > 0))
