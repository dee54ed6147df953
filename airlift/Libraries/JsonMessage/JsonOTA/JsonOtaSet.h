#pragma once

#include <json/json.h>

#include <exception>
#include <string>

#include "common/Libraries/JsonMessage/JsonMsgBase.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Exception.h"

// The force-check command's payload: the first element of a command's data,
// {"cmd": "requestCheckUpdateOta", "json_data": {"mac": ...}, "force": n}.
// Parsed on the main thread from the manager's own copy of the command.
class JsonOtaSet : public JsonMsgBase {
public:
    JsonOtaSet() : mac(), force(-1) {}
    ~JsonOtaSet() override {}

    void Refresh() override {
        mac.clear();
        force = -1;
    }

    // Fills mac and force from the first element of `data`. Anything else
    // than a force-check command is logged at EROR with the reason and
    // answers false (fields then as far as they were read).
    bool Parse(const Json::Value& data) {
        try {
            if (data.empty()) {
                LIBX_THROW(libX::utils::Exception, "Empty array");
            }
            const Json::Value first = data[0u];
            if (!first.isMember("cmd") || !first.isMember("json_data") ||
                !first.isMember("force")) {
                LIBX_THROW(libX::utils::Exception, "Invalid OTA command");
            }
            if (first["cmd"].asString() != "requestCheckUpdateOta") {
                LIBX_THROW(libX::utils::Exception, "Invalid OTA command");
            }
            if (!first["json_data"].isMember("mac")) {
                LIBX_THROW(libX::utils::Exception, "Invalid OTA command");
            }
            mac = first["json_data"]["mac"].asString();
            force = first["force"].asInt();
        } catch (const std::exception& e) {
            XLOG_TEXT(EROR, e.what());
            return false;
        }
        return true;
    }

    std::string mac;
    int force;
};
