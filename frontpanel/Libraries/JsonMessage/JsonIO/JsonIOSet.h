#pragma once

#include <json/json.h>

#include <string>

#include "common/Libraries/JsonMessage/JsonMsgBase.h"

// The IO set command's payload: the LED event code carried in its data. Its
// parse runs inside the bus connection's handling of the command.
class JsonIOSet : public JsonMsgBase {
public:
    JsonIOSet() = default;
    ~JsonIOSet() override;

    void Refresh() override;

    // Takes the "event_code" (as text) of the last element of `data` that has
    // one; an element without it is logged ("Invalid data format", WARN) and
    // skipped. Throws libX::utils::Exception ("empty message ...") when `data`
    // has no element, and the JSON library's exception for an element that is
    // not an object.
    void Parse(const Json::Value& data);

    std::string event_code;
};
