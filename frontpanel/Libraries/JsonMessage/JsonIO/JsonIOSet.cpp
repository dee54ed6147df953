#include "frontpanel/Libraries/JsonMessage/JsonIO/JsonIOSet.h"

#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Exception.h"

JsonIOSet::~JsonIOSet() = default;

void JsonIOSet::Refresh() { event_code.clear(); }

void JsonIOSet::Parse(const Json::Value& data) {
    if (data.empty()) {
        LIBX_THROW(libX::utils::Exception, "empty message");
    }
    for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
        const Json::Value& element = data[i];
        if (element.isMember("event_code")) {
            event_code = element["event_code"].asString();
        } else {
            XLOG(WARN, "Invalid data format");
        }
    }
}
