# stpconv_checked FILE: converts FILE with stpconv and succeeds exactly when
# the conversion did; on a failure it prints "FILE: MESSAGE" on standard
# error. stpconv itself always exits with 0, but a run succeeded exactly when
# it ended normally, the name ends in .ztp, .wtw, .typ or .csv (in any letter
# case) and what it printed is empty or ends in CR LF: every converted line
# ends so, and no message does. A run that did not end normally (stpconv not
# found, or killed) is a failure too. Standard input is closed off, so a
# failure never waits.
stpconv_checked() (
  tail=$(mktemp) || { printf '%s: no temporary file\n' "$1" >&2; exit 1; }
  trap 'rm -f "$tail"' EXIT
  # The last 4 KiB of what stpconv printed go to a file, its exit status here;
  # it writes nothing to standard error, where the shell would say it was not
  # found. (Written so that a caller's set -e cannot stop it half-way.)
  status=$( { { stpconv "$1" </dev/null 2>/dev/null 3>&- && echo 0 >&3 || echo "$?" >&3; } |
             tail -c 4096 > "$tail"; } 3>&1 )
  case $status in
    0) ;;
    127) printf '%s: stpconv not found\n' "$1" >&2; exit 1 ;;
    *) printf '%s: stpconv did not end normally (status %s)\n' "$1" "$status" >&2; exit 1 ;;
  esac
  out=$(cat "$tail"; printf x)
  out=${out%x}
  crlf=$(printf '\r\nx')
  crlf=${crlf%x}
  case $1 in
    *.[Zz][Tt][Pp] | *.[Ww][Tt][Ww] | *.[Tt][Yy][Pp] | *.[Cc][Ss][Vv])
      case $out in "" | *"$crlf") exit 0 ;; esac ;;
  esac
  printf '%s: %s\n' "$1" "${out##*"$crlf"}" >&2
  exit 1
)
