#include "frontpanel/Libraries/JsonMessage/JsonIO/JsonIOSet.h"

JsonIOSet::~JsonIOSet() = default;

void JsonIOSet::Refresh() {
    event_code.clear();
}
