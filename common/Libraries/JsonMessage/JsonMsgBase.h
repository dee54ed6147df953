#pragma once

// Base of the typed payloads the daemons parse out of a command's data. A
// subclass adds its fields and its own parse.
class JsonMsgBase {
public:
    virtual ~JsonMsgBase() = default;
    // Resets the parsed fields to their empty values.
    virtual void Refresh() = 0;
};
