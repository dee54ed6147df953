#pragma once

#include <string>

#include "common/Libraries/JsonMessage/JsonMsgBase.h"

// The IO set command's payload: the LED event code carried in its data. Its
// parse lives with the bus connection that handles the command.
class JsonIOSet : public JsonMsgBase {
public:
    JsonIOSet() = default;
    ~JsonIOSet() override;

    void Refresh() override;

    std::string event_code;
};
