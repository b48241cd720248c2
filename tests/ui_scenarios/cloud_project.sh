#!/bin/bash
# A project in the cloud store (the fake store on 127.0.0.1 named by CloudServiceAddress): the
# credentials stored by qccloud sign the program in, the project given on the command line as a
# cloud path opens, "Save to cloud" (22042) uploads it back with its backup beside it, and
# "Logout" (22045) forgets the stored password.
#
# usage: cloud_project.sh QUILLCUT QCDRIVE QCCLOUD QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCCLOUD=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"

"$QCSCENE" make-fixture chart-full "$WORK/data" >/dev/null || fail "project"
exec 7< <(python3 "$(dirname "$0")/../fixtures/fake_cloud.py" --port 0 --log "$WORK/cloud.log")
CLOUD_PID=$!
read -r CLOUD_PORT <&7
check "the store runs" test -n "$CLOUD_PORT"
seed_setting CloudServiceAddress "http://127.0.0.1:$CLOUD_PORT"
check "qccloud signs in and stores the credentials" \
    sh -c "echo secret | '$QCCLOUD' login user@example.test --remember"
check "a folder is made" "$QCCLOUD" mkdir Projects
check "the project is uploaded" "$QCCLOUD" put "$WORK/data/chart-full.vproj" Projects/movie.vproj
CLOUDPATH=$("$QCCLOUD" resolve Projects/movie.vproj)
check "the cloud path is known ($CLOUDPATH)" grep -q 'zarnik_cloud' <<<"$CLOUDPATH"
check "no password stored in clear" test "$(grep -c secret "$HIVE")" = 0

start "$CLOUDPATH"
drive settle >/dev/null
MODEL=$(drive dump model)
check "dump model answers" test "$(echo "$MODEL" | json .ok)" = true
check "the cloud project is open" grep -q 'Sales' <<<"$MODEL"
check "the download went through the store" grep -q '"/content/' "$WORK/cloud.log"
: >"$WORK/cloud.log"
SAVE=$(drive command 22042)
check "Save to cloud answers ($SAVE)" test "$(echo "$SAVE" | json .ok)" = true
drive settle >/dev/null
check "the project was uploaded again" grep -q '"PUT", "path": "/parts/' "$WORK/cloud.log"
check "the upload was completed" grep -q '/upload/complete' "$WORK/cloud.log"
LISTING=$("$QCCLOUD" ls Projects)
check "the folder holds the project ($LISTING)" grep -q $'\tmovie.vproj$' <<<"$LISTING"
check "and its backup" grep -q $'\tmovie.vproj.bak$' <<<"$LISTING"
LOGOUT=$(drive command 22045)
check "Logout answers ($LOGOUT)" test "$(echo "$LOGOUT" | json .ok)" = true
drive settle >/dev/null
check "Logout forgot the stored password" sh -c "! '$QCCLOUD' ls >/dev/null 2>&1"
check "no password in the program's logs" test -z "$(grep -rl secret "$LOGS" "$WORK/out.log" 2>/dev/null)"
screen
quit
kill "$CLOUD_PID" 2>/dev/null
scenario_end cloud_project
