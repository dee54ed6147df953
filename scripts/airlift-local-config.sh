#!/usr/bin/env bash
# Writes what a local airlift run reads into DIR: its configuration
# (gateway.json; the keys are the README's), an empty version record
# (version_info.json) and the scripted update server's answers (server.json:
# this device is a KVR5 device, no update is on offer, status reports are
# accepted). Shared by scripts/run-local.sh and scripts/bench-idle.sh.
#
#   bash scripts/airlift-local-config.sh DIR MAC SERVER_PORT
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: airlift-local-config.sh DIR MAC SERVER_PORT" >&2; exit 2; }
DIR=$1 MAC=$2 PORT=$3

cat > "$DIR/gateway.json" <<JSON
{
   "macaddr" : "$MAC",
   "component_keepalive" : 10,
   "version_number" : 100,
   "firmware_version" : "1.0.0",
   "main_component" : {
      "airlift" : {
         "LogFile" : "$DIR/airlift.log",
         "url_base" : "http://127.0.0.1:$PORT",
         "InstallPath" : "/opt/airlift",
         "RunPath" : "/opt/airlift/run",
         "random_time" : 10,
         "api_key" : "LOCALDEVELOPMENTKEY0"
      }
   }
}
JSON
echo '{}' > "$DIR/version_info.json"
cat > "$DIR/server.json" <<JSON
{
  "routes": {
    "GET /": {"status": 200, "body": "ok"},
    "POST /mac/get-lrn": {"body": "{\"data\":{\"kvs\":[{\"mac\":\"$MAC\",\"kv_id\":1}]}}"},
    "POST /mac/convert": {"body": "{\"success\":true,\"statusCode\":200,\"data\":null}"},
    "POST /ota/check-update-ota": {"body": "{\"success\":true,\"statusCode\":200,\"data\":{}}"},
    "POST /ota/update-ota-status": {"body": "{\"success\":true,\"statusCode\":200,\"data\":null}"}
  }
}
JSON
