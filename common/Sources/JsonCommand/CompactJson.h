#pragma once

#include <json/json.h>

#include <string>

namespace libX {
namespace utils {

// `value` as one line of compact JSON (Json::FastWriter: no blanks, members in
// ascending name order) with no newline anywhere, not even at the end.
// Newlines inside strings are written escaped, so only the writer's final one
// goes. Any thread.
std::string CompactJson(const Json::Value& value);

}  // namespace utils
}  // namespace libX
