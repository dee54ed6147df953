#include "common/Sources/JsonConfigure/JsConfig.h"

#include "common/Sources/Log/Log.h"

#include <algorithm>
#include <fstream>

std::string JsConfig::m_fileConfig;
Json::Value JsConfig::m_jsonVal;
JsConfig* JsConfig::pInstance_ = nullptr;

JsConfig::JsConfig() {
    std::ifstream in(m_fileConfig.c_str());
    if (!in.is_open()) {
        return;
    }
    // Comments are accepted but not kept; a parse error leaves whatever was
    // read before it, and callers then see the missing keys as null.
    Json::Reader reader;
    reader.parse(in, m_jsonVal, false);
}

JsConfig::~JsConfig() = default;

void JsConfig::SetFileConfigPath(std::string& path) {
    path.erase(std::remove(path.begin(), path.end(), ' '), path.end());
    m_fileConfig = path;
}

JsConfig* JsConfig::GetInstance() {
    if (pInstance_ == nullptr && !m_fileConfig.empty()) {
        pInstance_ = new JsConfig();
    }
    return pInstance_;
}

void JsConfig::ResetInstance() {
    if (pInstance_ == nullptr) {
        return;
    }
    delete pInstance_;
    pInstance_ = nullptr;
    // A document that was not an object cannot be cleared member-wise; either
    // way the next load starts from nothing.
    if (m_jsonVal.isObject()) {
        m_jsonVal.clear();
    } else {
        m_jsonVal = Json::Value();
    }
}

Json::Value JsConfig::GetValue(const std::string& key) {
    libX::utils::LockGuard guard(m_locker);
    Json::Value result;
    // find() throws the library's exception when the document is not an object.
    const Json::Value* member = m_jsonVal.find(key.data(), key.data() + key.size());
    if (member != nullptr) {
        result = *member;
    }
    return result;
}

void JsConfig::SetValue(const std::string& key, const std::string& value) {
    XLOG(DBUG, "SetValue key[%s] value[%s]", key.c_str(), value.c_str());
    libX::utils::LockGuard guard(m_locker);
    Store(key, Json::Value(value));
}

void JsConfig::SetValue(const std::string& key, const char* value) {
    SetValue(key, std::string(value != nullptr ? value : ""));
}

void JsConfig::SetValue(const std::string& key, int value) {
    XLOG(DBUG, "SetValue key[%s] value[%d]", key.c_str(), value);
    libX::utils::LockGuard guard(m_locker);
    Store(key, Json::Value(value));
}

void JsConfig::SetValue(const std::string& key, bool value) {
    XLOG(DBUG, "SetValue key[%s] value[%s]", key.c_str(), value ? "true" : "false");
    libX::utils::LockGuard guard(m_locker);
    Store(key, Json::Value(value));
}

void JsConfig::SetValue(const std::string& key, const Json::Value& value) {
    XLOG(DBUG, "SetValue key[%s] value[%s]", key.c_str(), value.toStyledString().c_str());
    libX::utils::LockGuard guard(m_locker);
    Store(key, value);
}

void JsConfig::Store(const std::string& key, const Json::Value& value) {
    // operator[] turns a null document into an object and throws for any
    // other non-object document.
    m_jsonVal[key] = value;
    std::ofstream out(m_fileConfig.c_str(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) {
        return;
    }
    Json::StyledWriter writer;
    out << writer.write(m_jsonVal);
}
