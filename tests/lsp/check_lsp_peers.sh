#!/usr/bin/env bash
# The client's "initialize" request against real language servers: lsp_tool.exe writes the request
# under Wine, Debian's clangd and pylsp answer it over their standard streams (Content-Length framing),
# and lsp_tool.exe reads each answer back into the capabilities the client works with, which must be
# what these servers offer: their position units, document sync, trigger characters and features.
#   check_lsp_peers.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool() { "$emulator" "$tests/lsp_tool.exe" "$@"; }
# Wine's drive Z: is the root of the Linux side.
win() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
clangd=$(command -v clangd) || { echo "clangd is missing: run scripts/setup.sh" >&2; exit 1; }
pylsp=$(command -v pylsp || echo /usr/bin/pylsp)
[ -x "$pylsp" ] || { echo "pylsp is missing: run scripts/setup.sh" >&2; exit 1; }

mkdir -p "$work/my project"
printf 'int main() { return 0; }\n' > "$work/my project/main.cpp"
tool initialize "$(win "$work/my project")" "$(win "$work/initialize.json")"
# The workspace folder is named by its URI and its last path component.
python3 - "$work/initialize.json" "$(win "$work/my project")" <<'PY'
import json, sys, urllib.parse
params = json.load(open(sys.argv[1], encoding="utf-8"))["params"]
uri = "file:///" + urllib.parse.quote(sys.argv[2].replace("\\", "/"), safe="/:-._~")
assert params["rootUri"] == uri, (params["rootUri"], uri)
assert params["workspaceFolders"] == [{"uri": uri, "name": "my project"}], params["workspaceFolders"]
PY

# Sends the request to the server, keeps its answer (id 1), then shuts it down the orderly way.
ask() {
  local name=$1; shift
  python3 - "$work/initialize.json" "$work/answer-$name.json" "$@" <<'PY'
import json, os, select, subprocess, sys, time
request = open(sys.argv[1], "rb").read()
sent = json.loads(request)
assert sent["id"] == 1 and sent["method"] == "initialize", sent
assert sent["params"]["clientInfo"]["name"] == "Orvane", sent["params"]["clientInfo"]
server = subprocess.Popen(sys.argv[3:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
def send(body):
    server.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    server.stdin.flush()
buffer = b""
deadline = time.monotonic() + 60
def receive():
    global buffer
    while True:
        head, sep, rest = buffer.partition(b"\r\n\r\n")
        if sep:
            length = next(int(line.split(b":")[1]) for line in head.split(b"\r\n")
                          if line.lower().startswith(b"content-length:"))
            if len(rest) >= length:
                buffer = rest[length:]
                return json.loads(rest[:length])
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([server.stdout], [], [], left)[0]:
            server.kill()
            sys.exit(f"{sys.argv[3]}: no answer to initialize in time")
        chunk = os.read(server.stdout.fileno(), 65536)
        if not chunk:
            sys.exit(f"{sys.argv[3]}: ended without an answer to initialize")
        buffer += chunk
try:
    send(request)
    while True:
        message = receive()
        if message.get("id") == 1 and "method" not in message:
            break
    if "result" not in message:
        sys.exit(f"{sys.argv[3]} refused initialize: {message}")
    open(sys.argv[2], "w").write(json.dumps(message))
    send(b'{"jsonrpc":"2.0","method":"initialized","params":{}}')
    send(b'{"jsonrpc":"2.0","method":"shutdown","id":2}')
    while receive().get("id") != 2:
        pass
    send(b'{"jsonrpc":"2.0","method":"exit"}')
    server.stdin.close()
    server.wait(timeout=20)
finally:
    if server.poll() is None:
        server.kill()
PY
  tool caps "$(win "$work/answer-$name.json")" "$(win "$work/caps-$name.txt")"
}
ask clangd "$clangd"
ask pylsp "$pylsp"

# What each server offers (clangd 14 announces no position encoding, so both talk in UTF-16 units).
expect() {
  local name=$1 expected=$2
  if ! diff <(printf '%s\n' "$expected") "$work/caps-$name.txt" >&2; then
    echo "$name: the capabilities read differ from the expected ones (above); its answer:" >&2
    cat "$work/answer-$name.json" >&2
    exit 1
  fi
}
all_features='hover=1
definition=1
references=1
documentSymbol=1
rename=1'
expect clangd "units=utf-16
openClose=1
change=1
save=1
completion=1
$all_features
prepareRename=1
formatting=1
rangeFormatting=1
codeAction=1
codeActionResolve=0
triggerCharacters=.<>:\"/*"
expect pylsp "units=utf-16
openClose=1
change=1
save=1
completion=1
$all_features
prepareRename=0
formatting=1
rangeFormatting=1
codeAction=1
codeActionResolve=0
triggerCharacters=."
echo "clangd and pylsp answer the client's initialize with the capabilities expected of them"
