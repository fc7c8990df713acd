#!/usr/bin/env bash
# As a normal user against the local server, with a recording proxy on loopback: the address in its one
# URI form for the web view and the setup downloads (a Chinese folder, a space, no scheme), both taking the
# proxy and both going direct for a no_proxy host; a backslash address refused before anything is made;
# setup files answered with a redirection; an HTML "icon" that never replaces the stored one; a page
# title with control characters and 5000 characters; a runtime folder on a noexec file system.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ] || ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
  echo "runs as root, to play a normal user and to mount a noexec file system"
  e2e_finish
fi

e2e_setup
e2e_start_display
chmod 711 "$E2E_DIR"

# The application also below a Chinese folder and a folder with a space.
root="$E2E_DIR/www"
mkdir -p "$root"
cp -r "$TESRA_SOURCE/demo/app/." "$root/"
for folder in 应用 "my app"; do
  mkdir -p "$root/$folder"
  cp -r "$TESRA_SOURCE/demo/app/test" "$TESRA_SOURCE/demo/app/facade.js" "$TESRA_SOURCE/demo/app/demo.css" "$root/$folder/"
done
demo_icon="$TESRA_SOURCE/demo/app/setup/TesraBrowser.ico"
demo_menu="$TESRA_SOURCE/demo/app/setup/TesraBrowserIni.txt"
setup="$E2E_DIR/setup"
mkdir -p "$setup"
cp "$demo_icon" "$demo_menu" "$setup/"
e2e_start_server --root "$root" --setup-dir "$setup"
MAIN_URL=$SERVER_URL
port=${MAIN_URL##*:}
other_port=${OTHER_URL##*:}
# A second server whose setup folder redirects to the first one's.
e2e_start_server --root "$root" --setup-redirect "$MAIN_URL/app/setup/"
MOVED_URL=$SERVER_URL
SERVER_URL=$MAIN_URL

proxy_log="$E2E_DIR/proxy.log"
: >"$proxy_log"
python3 "$(dirname "$0")/recording_proxy.py" "$E2E_DIR/proxy-port" "$proxy_log" >"$E2E_DIR/proxy.err" 2>&1 &
proxy_pid=$!
E2E_PIDS+=("$proxy_pid")
proxy_port=$(_e2e_read_port "$E2E_DIR/proxy-port" "$proxy_pid")

user_home="$E2E_DIR/user"
user_runtime="$E2E_DIR/user-run"
mkdir -p "$user_home/Desktop"
mkdir -m 0700 "$user_runtime"
chown -R nobody:nogroup "$user_home" "$user_runtime"
app_folder="$user_home/.local/share/Kestal/TesraBrowser"

# Starts the program as the normal user, with the proxy for everything but localhost; RUNTIME names
# another runtime folder.
start_as_user() {
  E2E_PROGRAM_COUNT=$((E2E_PROGRAM_COUNT + 1))
  E2E_PROGRAM_LOG="$E2E_DIR/program$E2E_PROGRAM_COUNT.log"
  setsid setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$user_home" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR="${RUNTIME:-$user_runtime}" TESRA_MACHINE_HIVE_DIR="$TESRA_MACHINE_HIVE_DIR" \
    NO_AT_BRIDGE=1 GDK_BACKEND=x11 http_proxy="http://127.0.0.1:$proxy_port" no_proxy=localhost \
    "$TESRA_BUILD/linux/TesraBrowser" "$@" >"$E2E_PROGRAM_LOG" 2>&1 </dev/null &
  PROGRAM_PID=$!
  E2E_GROUPS+=("$PROGRAM_PID")
}

literal() { sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$1"; }
client_log() {
  local log
  log=$(find "$user_home" -name tesra.elf | head -n 1)
  [ -n "$log" ] && iconv -f GBK -t UTF-8 "$log"
}
client_log_has() { grep -qF -- "$1" <<<"$(client_log)"; }
proxied() { grep -qxF -- "GET $1" "$proxy_log"; }
setup_requests() { grep -c '/setup/' "$proxy_log" || true; }
setup_files_are_the_demos() {
  cmp "$app_folder/$1/TesraBrowser.ico" "$demo_icon" && cmp "$app_folder/$1/TesraBrowser.ini" "$demo_menu"
}
quote() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# ---- A Chinese folder, through the proxy, with a nasty title -------------------------------------------
x248=$(printf 'x%.0s' $(seq 248))
# Control characters that document.title keeps (it collapses blanks and line ends itself).
nasty=$(printf '蓝岸\001标题\033[31m\177%s' "$(printf 'x%.0s' $(seq 5000))")
address="$MAIN_URL/应用/test/plugin.html?title=$(quote "$nasty")"
chinese=$address
encoded=${address/应用/%E5%BA%94%E7%94%A8}
key=$(e2e_url_key "$encoded")
e2e_reset
start_as_user "$address"
e2e_check "a Chinese folder: the page is bound" e2e_wait_event '^SetTesraBrowserService$' 60
e2e_check "the web view asked for the path encoded once" e2e_wait_event "^load $(literal "$encoded")&__MAC=" 10
e2e_check "nothing was encoded twice" e2e_no_event '%C3%A5|%25E5'
e2e_check "the page went through the proxy" proxied "$encoded&__MAC=$(grep -oE '__MAC=[^ ]*' <<<"$(e2e_events)" | head -n 1 | cut -d= -f2)"
e2e_check "the icon went through the proxy" proxied "$MAIN_URL/%E5%BA%94%E7%94%A8/test/setup/TesraBrowser.ico"
e2e_check "the menu file went through the proxy" proxied "$MAIN_URL/%E5%BA%94%E7%94%A8/test/setup/TesraBrowserIni.txt"
e2e_check "both setup files are stored under the address's key" setup_files_are_the_demos "$key"
shortcut=$(find "$user_home/Desktop" -name '*.desktop' | head -n 1)
e2e_check "the shortcut starts the copy with the encoded address" grep -qF -- "${encoded//%/%%}\"" "$shortcut"
window=$(e2e_wait_window '^蓝岸标题' 30 || true)
caption=$(xdotool getwindowname "$window" 2>/dev/null || true)
e2e_expect_eq "the caption is the title without control characters, 256 characters at most" "蓝岸标题[31m$x248" "$caption"
e2e_screenshot addresses-chinese >/dev/null
e2e_expect_eq "no box is open" "" "$(e2e_dialogs)"
e2e_check "the program still runs" kill -0 "$PROGRAM_PID"
e2e_stop_program || true

# ---- A space in the path of a no_proxy host: both go direct ---------------------------------------------
lines_before=$(wc -l <"$proxy_log")
address="http://localhost:$port/my app/test/plugin.html?space=1"
encoded="http://localhost:$port/my%20app/test/plugin.html?space=1"
e2e_reset
start_as_user "$address"
e2e_check "a space: the page is bound" e2e_wait_event '^SetTesraBrowserService$' 60
e2e_check "it was asked for as %20" e2e_wait_event "^load $(literal "$encoded")&__MAC=" 10
e2e_check "both setup files are stored" setup_files_are_the_demos "$(e2e_url_key "$encoded")"
e2e_expect_eq "nothing for localhost went through the proxy" "" \
  "$(tail -n +"$((lines_before + 1))" "$proxy_log" | grep -F localhost || true)"
e2e_stop_program || true

# ---- No scheme: http for both ------------------------------------------------------------------------------
address="127.0.0.1:$port/app/test/plugin.html?noscheme=1"
encoded="http://$address"
noscheme_key=$(e2e_url_key "$encoded")
e2e_reset
start_as_user "$address"
e2e_check "no scheme: the page opens over http" e2e_wait_event "^load $(literal "$encoded")&__MAC=" 60
e2e_check "and is bound" e2e_wait_event '^SetTesraBrowserService$' 20
e2e_check "the setup fetched over http too" setup_files_are_the_demos "$noscheme_key"
e2e_stop_program || true

# ---- An HTML "icon" never replaces the stored one ----------------------------------------------------------
printf '<!DOCTYPE html>\n<html><body>请先登录</body></html>\n' >"$setup/TesraBrowser.ico"
start_as_user -install "$address"
status=0
e2e_wait_exit "$PROGRAM_PID" 60 || status=$?
e2e_expect_eq "-install with an HTML icon ends normally" 0 "$status"
e2e_check "the stored icon is kept" cmp "$app_folder/$noscheme_key/TesraBrowser.ico" "$demo_icon"
e2e_check "the client log says why" client_log_has "TesraBrowser.ico”失败，它不是图标"
cp "$demo_icon" "$setup/TesraBrowser.ico"

# ---- A backslash in the authority: refused before anything is made ------------------------------------------
shortcuts_before=$(find "$user_home/Desktop" -name '*.desktop' | wc -l)
folders_before=$(find "$app_folder" -mindepth 1 -maxdepth 1 -type d | wc -l)
lines_before=$(wc -l <"$proxy_log")
e2e_reset
start_as_user "http://127.0.0.1:$port\\@127.0.0.1:$other_port/app/test/plugin.html?backslash=1"
e2e_check "a backslash address: a box says so" e2e_wait_dialog '^蓝岸浏览器$' 30
e2e_screenshot addresses-backslash >/dev/null
e2e_check "the box is answered" e2e_click_box '^蓝岸浏览器$' OK
status=0
e2e_wait_exit "$PROGRAM_PID" 20 || status=$?
e2e_expect_eq "the program ends" 0 "$status"
e2e_expect_eq "no page was asked for, at either origin" 0 "$(e2e_requests /app/)"
e2e_expect_eq "nothing went through the proxy" "$lines_before" "$(wc -l <"$proxy_log")"
e2e_expect_eq "no shortcut was made" "$shortcuts_before" "$(find "$user_home/Desktop" -name '*.desktop' | wc -l)"
e2e_expect_eq "no address folder was made" "$folders_before" "$(find "$app_folder" -mindepth 1 -maxdepth 1 -type d | wc -l)"

# ---- Setup files answered with a redirection ---------------------------------------------------------------
address="$MOVED_URL/app/test/plugin.html?moved=1"
SERVER_URL=$MOVED_URL
e2e_reset
SERVER_URL=$MAIN_URL
e2e_reset
start_as_user "$address"
SERVER_URL=$MOVED_URL
e2e_check "redirected setup: the page is bound" e2e_wait_event '^SetTesraBrowserService$' 60
e2e_expect_eq "the redirecting server was asked for both files" 2 "$(e2e_requests /app/test/setup/)"
SERVER_URL=$MAIN_URL
e2e_expect_eq "the server it redirects to answered both" 2 "$(e2e_requests /app/setup/)"
e2e_check "both files are stored" setup_files_are_the_demos "$(e2e_url_key "$address")"
e2e_stop_program || true

# ---- The runtime folder on a noexec file system ------------------------------------------------------------
noexec="$E2E_DIR/noexec"
mkdir -p "$noexec"
if mount -t tmpfs -o "noexec,size=4m,mode=0700,uid=$(id -u nobody),gid=$(id -g nobody)" tmpfs "$noexec"; then
  e2e_reset
  RUNTIME=$noexec start_as_user "$MAIN_URL/app/test/plugin.html?noexec=1"
  e2e_check "a noexec runtime folder: a box says so" e2e_wait_dialog '^蓝岸浏览器$' 30
  e2e_screenshot addresses-noexec >/dev/null
  e2e_check "the box is answered" e2e_click_box '^蓝岸浏览器$' OK
  status=0
  e2e_wait_exit "$PROGRAM_PID" 20 || status=$?
  e2e_expect_eq "the program does not start" 1 "$status"
  e2e_check "the client log names the folder and the reason" \
    client_log_has "运行目录“$noexec/tesrabrowser”不能使用：它所在的文件系统不允许运行程序（noexec）"
  e2e_check "no page was opened" e2e_no_event 'noexec=1'
  umount "$noexec"
else
  e2e_fail "a noexec file system could not be mounted"
fi

# ---- Afterwards: the Chinese address again takes the quick path and is bound -------------------------------
setup_before=$(setup_requests)
e2e_reset
start_as_user "$chinese"
e2e_check "the program opens and binds the page again" e2e_wait_event '^SetTesraBrowserService$' 60
e2e_expect_eq "the set-up address fetches nothing" "$setup_before" "$(setup_requests)"
e2e_wait_event '^IEVersion' 20 >/dev/null || true
sleep 2  # the page painted, as a person would see it
e2e_screenshot addresses-after >/dev/null
e2e_expect_eq "no box is open" "" "$(e2e_dialogs)"
e2e_check "the program still runs" kill -0 "$PROGRAM_PID"
e2e_stop_program || true

e2e_finish
