# stpconv_checked FILE: converts FILE with stpconv and succeeds exactly when
# the conversion did; on a failure it prints "FILE: MESSAGE" on standard
# error. stpconv itself always exits with 0, but a run succeeded exactly when
# the name ends in .ztp, .wtw, .typ or .csv (in any letter case) and what it
# printed is empty or ends in CR LF: every converted line ends so, and no
# message does. Standard input is closed off, so a failure never waits.
stpconv_checked() (
  out=$(stpconv "$1" </dev/null | tail -c 4096; printf x)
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
