#!/usr/bin/env bash
# Checks a built "onig.dll": it exports every name the extended editor calls and imports only
# system DLLs (a missing libgcc or winpthread would make LoadLibrary fail on a clean Windows).
# Usage: check-onig-dll.sh DLL
set -euo pipefail
dll=$1
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | awk '{print $NF}')
bad=0
for name in onig_new onig_free onig_search onig_region_new onig_region_free \
            onig_error_code_to_str onig_end onig_version onig_copyright \
            OnigEncodingSJIS OnigSyntaxRuby OnigSyntaxASIS; do
  if ! grep -qx "$name" <<<"$exports"; then
    echo "check-onig-dll: $dll does not export $name" >&2; bad=1
  fi
done
while read -r imported; do
  case "${imported,,}" in
    kernel32.dll|msvcrt.dll|ntdll.dll|user32.dll|advapi32.dll|ucrtbase.dll|api-ms-win-*) ;;
    *) echo "check-onig-dll: $dll imports $imported, not a system DLL" >&2; bad=1 ;;
  esac
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
exit $bad
