#include "common/Sources/Utils/JsonParser.h"

bool JsonParser::Parse(const std::string& text, Json::Value& root) {
    // The reader throws only for nesting past its stack limit, half-way into
    // `root`: put back what was there so a deep text changes nothing.
    Json::Value before = root;
    Json::Reader reader;
    try {
        return reader.parse(text, root, false);
    } catch (const Json::Exception&) {
        root.swap(before);
        return false;
    }
}
