#pragma once

#include "common/Sources/Utils/Locker.h"

#include <json/json.h>

#include <string>

// Process-wide store over one JSON configuration file whose top level is an
// object. The file is read when the instance is created and rewritten whole
// (indented, members sorted) after every change. The daemons call every
// operation from their main thread; GetValue/SetValue are serialised anyway.
class JsConfig {
public:
    virtual ~JsConfig();

    // Removes every ' ' from `path` (the caller's string too) and keeps it as
    // the file path. Loads nothing: the next creation of the instance reads it,
    // and the next SetValue writes there.
    static void SetFileConfigPath(std::string& path);
    // The instance, created (and the file read) on first use; null while no
    // path is set. A file that is missing or not JSON (nested too deep
    // included) reads as no keys.
    static JsConfig* GetInstance();
    // Drops the instance and empties the document; the next GetInstance
    // reads the file named by the current path.
    static void ResetInstance();

    // Copy of the top-level member `key`; null when absent.
    Json::Value GetValue(const std::string& key);
    // Set the top-level member `key` and rewrite the whole file, replacing it
    // through a sibling "<path>.tmp" so that it always holds the old text or
    // the new one; a missing file is created. A path that is a symbolic link
    // stays one: the file it points to is replaced, through a sibling of
    // that file. A failed write is logged at
    // EROR and leaves the old file; the document keeps the value.
    void SetValue(const std::string& key, const std::string& value);
    // A text literal is stored as a JSON string (it would otherwise pick the
    // bool overload).
    void SetValue(const std::string& key, const char* value);
    void SetValue(const std::string& key, int value);
    void SetValue(const std::string& key, bool value);
    void SetValue(const std::string& key, const Json::Value& value);

private:
    JsConfig();
    JsConfig(const JsConfig&) = delete;
    JsConfig& operator=(const JsConfig&) = delete;

    // Sets the member and writes the file; called with m_locker held.
    void Store(const std::string& key, const Json::Value& value);

    libX::utils::Locker m_locker;

    static std::string m_fileConfig;
    static Json::Value m_jsonVal;
    static JsConfig* pInstance_;
};
