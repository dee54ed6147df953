#pragma once

// What the scripted update server answers, shared by the in-process update
// manager tests and the whole-daemon tests.
#include "common/Sources/JsonCommand/CompactJson.h"

#include <json/json.h>

#include <string>

namespace airlift_test {

// A script answer whose body is the JSON text of `body`.
inline Json::Value JsonAnswer(const Json::Value& body) {
    Json::Value answer(Json::objectValue);
    answer["body"] = libX::utils::CompactJson(body);
    return answer;
}

// An update check that offers nothing.
inline Json::Value NoOffer() {
    Json::Value answer(Json::objectValue);
    answer["success"] = true;
    answer["statusCode"] = 200;
    answer["data"] = Json::Value(Json::objectValue);
    return answer;
}

// "/mac/get-lrn" listing the device `mac` with `kvId` (so it runs as KVR5).
inline Json::Value Listing(const std::string& mac, int kvId) {
    Json::Value kv(Json::objectValue);
    kv["mac"] = mac;
    kv["kv_id"] = kvId;
    Json::Value listed(Json::objectValue);
    listed["data"]["kvs"].append(kv);
    return listed;
}

// A report or a conversion the server accepts.
inline Json::Value Accepted() {
    Json::Value accepted(Json::objectValue);
    accepted["success"] = true;
    accepted["statusCode"] = 200;
    accepted["data"] = Json::Value();
    return accepted;
}

}  // namespace airlift_test
