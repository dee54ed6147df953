#pragma once

#include <json/json.h>

#include <string>

// The one way the runtime and the daemons read JSON text: JsonCpp's Reader in
// its default configuration (comments accepted, not kept). Any thread.
class JsonParser {
public:
    // Whether `text` parsed. After an ordinary error `root` holds what the
    // reader left in it; a text nested past the reader's depth limit fails
    // the same way (the reader would throw) and leaves `root` as it was.
    static bool Parse(const std::string& text, Json::Value& root);
};
