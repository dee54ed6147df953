#include "common/Sources/JsonCommand/CompactJson.h"

namespace libX {
namespace utils {

std::string CompactJson(const Json::Value& value) {
    Json::FastWriter writer;
    std::string text = writer.write(value);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace utils
}  // namespace libX
