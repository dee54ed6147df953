#pragma once

#include "common/Sources/Utils/Locker.h"

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

// The command message of the local MQTT bus. A plain value: threads exchange
// copies, never share one object.
//
// Wire form (GetFullStringCommand), members sorted, no newline:
//   {"cmd":..,"objects":[{"data":..,"execution":..,"type":..,"versions":..}],
//    "reqid":..,"source":..}
// "execution" only when not empty, "versions" only when not -1. Topic,
// command id, client id and both flags are never sent.
class JsonCommand {
public:
    // An empty `requestId` is replaced by GenID(15). Command id =
    // CreateCommandID(topic, cmd, type).
    JsonCommand(const std::string& topic, const std::string& cmd, const std::string& type,
                Json::Value data, unsigned int sourceFlag, unsigned int destinationFlag,
                const std::string& requestId, int version);
    JsonCommand(const JsonCommand& other);
    // Copy-and-swap: a failed copy leaves this command unchanged.
    JsonCommand& operator=(const JsonCommand& other);
    ~JsonCommand();
    void Swap(JsonCommand& other);

    // `length` characters drawn from [0-9A-Za-z]. Reseeds the process-wide
    // srandom generator (time x 10000 + a 16-bit call counter) under
    // GenIDLocker(). Any thread.
    static std::string GenID(int length);
    // The process-wide lock of every id generator that reseeds srandom; hold
    // it from the seeding to the last draw.
    static libX::utils::Locker& GenIDLocker();
    // topic + "-" + cmd + "-" + type.
    static std::string CreateCommandID(const std::string& topic, const std::string& cmd,
                                       const std::string& type);

    // Compares command id, data, client id, both flags, version, source and
    // execution; not the request id nor the JSON-available flag.
    bool operator==(const JsonCommand& other) const;
    // Empties the texts and the elements of data and execution (keeping their
    // kinds), flags back to 1 and 4, version -1. Throws the JSON library's
    // exception when data or execution holds a plain value.
    void Reset();

    Json::Value GetFullJsonCommand() const;
    // One line of compact JSON; newlines inside strings are escaped.
    std::string GetFullStringCommand() const;

    // Parses `text` into the data; JSON available = parse result. A text that
    // is not JSON may leave the data as far as it was read; one nested past
    // the reader's depth limit leaves the data as it was.
    void SetData(const std::string& text);
    void SetData(const Json::Value& data);
    Json::Value& GetData();
    bool IsJsonAvailable() const;
    // Indented, ending in a newline.
    std::string GetBeautifiedData() const;
    // Compact, ending in a newline.
    std::string GetStringifiedData() const;

    std::string GetCommandID() const;
    void SetCommandID(const std::string& commandId);
    std::string GetTopic() const;
    std::string GetCmd() const;
    std::string GetType() const;
    // Each sets its field only; the command id keeps its value.
    void SetTopic(const std::string& topic);
    void SetCmd(const std::string& cmd);
    void SetType(const std::string& type);
    // Sets topic, cmd and type and rebuilds the command id from them.
    void SetCommnadID(const std::string& topic, const std::string& cmd, const std::string& type);
    std::string GetRequestId() const;
    void SetRequestId(const std::string& requestId);
    std::string GetSource() const;
    void SetSource(const std::string& source);
    std::string GetClientId() const;
    void SetClientId(const std::string& clientId);
    unsigned int GetSourceFlag() const;
    void SetSourceFlag(unsigned int flag);
    unsigned int GetDestinationFlag() const;
    void SetDestinationFlag(unsigned int flag);
    int GetVersion() const;
    void SetVersion(int version);
    Json::Value& GetExecution();
    void SetExecution(const Json::Value& execution);

    // Always {7, 6, 9}.
    std::vector<uint32_t> GetBridgeFlag() const;

private:
    std::string m_commandId;
    unsigned int m_sourceFlag;
    unsigned int m_destinationFlag;
    std::string m_clientId;
    std::string m_topic;
    std::string m_cmd;
    std::string m_type;
    std::string m_requestId;
    Json::Value m_data;
    Json::Value m_execution;
    int m_version;
    bool m_jsonAvailable;
    std::string m_source;

    static uint16_t generate_seed_;
    static const char alphanum[];
};
