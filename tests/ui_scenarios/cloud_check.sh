#!/bin/bash
# The start's cloud availability check asks the service host of the user's settings: with a
# fixture server on 127.0.0.1 as that host, the request for the version service arrives there once
# per start (and its "v" reply is taken); an unattended start asks nothing and logs the checks off.
#
# usage: cloud_check.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"

# The fixture: answers every GET with "v1", writes each request line to a file and, for the
# first, a line into a FIFO the scenario waits on; its port comes through another FIFO.
mkfifo "$WORK/port" "$WORK/arrived"
python3 - "$WORK/requests.log" "$WORK/port" "$WORK/arrived" <<'PY' &
import http.server, sys
log, portfifo, arrived = sys.argv[1:4]
class Handler(http.server.BaseHTTPRequestHandler):
    first = True
    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.requestline + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"v1")
        if Handler.first:
            Handler.first = False
            with open(arrived, "w") as f:
                f.write("arrived\n")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(portfifo, "w") as f:
    f.write("%d\n" % server.server_port)
server.serve_forever()
PY
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null; cleanup' EXIT
PORT=$(timeout 10 head -1 "$WORK/port")
check "the fixture listens" test -n "$PORT"
touch "$WORK/requests.log"
seed_setting CloudServiceHost "127.0.0.1:$PORT"

unset QUILLCUT_UNATTENDED
start
drive settle >/dev/null
check "the request arrived at the fixture" timeout 20 head -1 "$WORK/arrived"
check_eq "the request" "GET /services/version.aspx?ProductID=150 HTTP/1.1" \
    "$(head -1 "$WORK/requests.log")"
check "the checks logged on" grep -q "Online checks: cloud 127.0.0.1:$PORT" "$LOGS"/*
quit

export QUILLCUT_UNATTENDED=1
rm -f "$LOGS"/*
start
drive settle >/dev/null
quit
check "an unattended start logged the checks off" \
    grep -q "Online checks: cloud off, updater off" "$LOGS"/*
check_eq "requests after both starts" 1 "$(wc -l <"$WORK/requests.log")"
scenario_end cloud_check
