#!/usr/bin/env bash
# Creates a private Wine prefix (once) with the Korean dialog font mapped to NanumGothic.
set -euo pipefail
PREFIX=${1:?usage: wineprefix.sh PREFIX}
export WINEPREFIX=$PREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$PREFIX/.zr-ready" ] && exit 0
mkdir -p "$PREFIX"
wineboot -i >/dev/null 2>&1 || true
reg=$(mktemp --suffix=.reg)
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"굴림"="NanumGothic"\r\n"Gulim"="NanumGothic"\r\n' \
  | iconv -f UTF-8 -t UTF-16 > "$reg"
# The import can be lost when the prefix is still settling: it is checked in the
# prefix's registry file and tried again, and the prefix is marked ready only then.
for _ in 1 2 3; do
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 || true
  wineserver -w
  grep -q '^"Gulim"="NanumGothic"' "$PREFIX/user.reg" 2>/dev/null && break
done
rm -f "$reg"
grep -q '^"Gulim"="NanumGothic"' "$PREFIX/user.reg" || { echo "wineprefix: the Korean font replacement was not stored" >&2; exit 1; }
touch "$PREFIX/.zr-ready"
echo "wineprefix: ready at $PREFIX"
