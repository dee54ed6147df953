#include "common/Sources/JsonCommand/JsonCommand.h"

#include "common/Sources/JsonCommand/CompactJson.h"
#include "common/Sources/Utils/JsonParser.h"

#include <cstdlib>
#include <ctime>
#include <utility>

uint16_t JsonCommand::generate_seed_ = 0;
const char JsonCommand::alphanum[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {
const unsigned int kAlphabetSize = 62;

// Clears the elements of an array or object, keeping its kind; null stays
// null. A plain value makes the JSON library throw.
void ClearKeepingKind(Json::Value& value) { value.clear(); }

bool IsEmptyValue(const Json::Value& value) {
    return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}
}  // namespace

JsonCommand::JsonCommand(const std::string& topic, const std::string& cmd,
                         const std::string& type, Json::Value data, unsigned int sourceFlag,
                         unsigned int destinationFlag, const std::string& requestId, int version)
    : m_commandId(CreateCommandID(topic, cmd, type)),
      m_sourceFlag(sourceFlag),
      m_destinationFlag(destinationFlag),
      m_topic(topic),
      m_cmd(cmd),
      m_type(type),
      m_requestId(requestId.empty() ? GenID(15) : requestId),
      m_data(std::move(data)),
      m_execution(Json::objectValue),
      m_version(version),
      m_jsonAvailable(true) {}

JsonCommand::JsonCommand(const JsonCommand& other) = default;

JsonCommand& JsonCommand::operator=(const JsonCommand& other) {
    JsonCommand copy(other);
    Swap(copy);
    return *this;
}

JsonCommand::~JsonCommand() = default;

void JsonCommand::Swap(JsonCommand& other) {
    using std::swap;
    swap(m_commandId, other.m_commandId);
    swap(m_sourceFlag, other.m_sourceFlag);
    swap(m_destinationFlag, other.m_destinationFlag);
    swap(m_clientId, other.m_clientId);
    swap(m_topic, other.m_topic);
    swap(m_cmd, other.m_cmd);
    swap(m_type, other.m_type);
    swap(m_requestId, other.m_requestId);
    m_data.swap(other.m_data);
    m_execution.swap(other.m_execution);
    swap(m_version, other.m_version);
    swap(m_jsonAvailable, other.m_jsonAvailable);
    swap(m_source, other.m_source);
}

libX::utils::Locker& JsonCommand::GenIDLocker() {
    static libX::utils::Locker locker;
    return locker;
}

std::string JsonCommand::GenID(int length) {
    std::string id;
    if (length > 0) {
        id.reserve(static_cast<std::size_t>(length));
    }
    libX::utils::LockGuard guard(GenIDLocker());
    const uint32_t seed =
        static_cast<uint32_t>(std::time(nullptr)) * 10000u + static_cast<uint32_t>(generate_seed_);
    srandom(seed);
    ++generate_seed_;
    for (int i = 0; i < length; ++i) {
        id += alphanum[static_cast<unsigned int>(random()) % kAlphabetSize];
    }
    return id;
}

std::string JsonCommand::CreateCommandID(const std::string& topic, const std::string& cmd,
                                         const std::string& type) {
    return topic + "-" + cmd + "-" + type;
}

bool JsonCommand::operator==(const JsonCommand& other) const {
    return m_commandId == other.m_commandId && m_data == other.m_data &&
           m_clientId == other.m_clientId && m_destinationFlag == other.m_destinationFlag &&
           m_sourceFlag == other.m_sourceFlag && m_version == other.m_version &&
           m_source == other.m_source && m_execution == other.m_execution;
}

void JsonCommand::Reset() {
    m_commandId.clear();
    m_topic.clear();
    m_cmd.clear();
    m_type.clear();
    m_requestId.clear();
    m_clientId.clear();
    m_source.clear();
    ClearKeepingKind(m_data);
    ClearKeepingKind(m_execution);
    m_sourceFlag = 1;
    m_destinationFlag = 4;
    m_version = -1;
}

Json::Value JsonCommand::GetFullJsonCommand() const {
    Json::Value object(Json::objectValue);
    object["type"] = m_type;
    object["data"] = m_data;
    if (m_version != -1) {
        object["versions"] = m_version;
    }
    if (!IsEmptyValue(m_execution)) {
        object["execution"] = m_execution;
    }
    Json::Value command(Json::objectValue);
    command["cmd"] = m_cmd;
    command["reqid"] = m_requestId;
    command["source"] = m_source;
    command["objects"] = Json::Value(Json::arrayValue);
    command["objects"].append(object);
    return command;
}

std::string JsonCommand::GetFullStringCommand() const {
    return libX::utils::CompactJson(GetFullJsonCommand());
}

void JsonCommand::SetData(const std::string& text) {
    m_jsonAvailable = JsonParser::Parse(text, m_data);
}

void JsonCommand::SetData(const Json::Value& data) {
    m_data = data;
    m_jsonAvailable = true;
}

Json::Value& JsonCommand::GetData() { return m_data; }
bool JsonCommand::IsJsonAvailable() const { return m_jsonAvailable; }
std::string JsonCommand::GetBeautifiedData() const { return m_data.toStyledString(); }

std::string JsonCommand::GetStringifiedData() const {
    Json::FastWriter writer;
    return writer.write(m_data);
}

std::string JsonCommand::GetCommandID() const { return m_commandId; }
void JsonCommand::SetCommandID(const std::string& commandId) { m_commandId = commandId; }
std::string JsonCommand::GetTopic() const { return m_topic; }
std::string JsonCommand::GetCmd() const { return m_cmd; }
std::string JsonCommand::GetType() const { return m_type; }
void JsonCommand::SetTopic(const std::string& topic) { m_topic = topic; }
void JsonCommand::SetCmd(const std::string& cmd) { m_cmd = cmd; }
void JsonCommand::SetType(const std::string& type) { m_type = type; }

void JsonCommand::SetCommnadID(const std::string& topic, const std::string& cmd,
                               const std::string& type) {
    m_topic = topic;
    m_cmd = cmd;
    m_type = type;
    m_commandId = CreateCommandID(topic, cmd, type);
}

std::string JsonCommand::GetRequestId() const { return m_requestId; }
void JsonCommand::SetRequestId(const std::string& requestId) { m_requestId = requestId; }
std::string JsonCommand::GetSource() const { return m_source; }
void JsonCommand::SetSource(const std::string& source) { m_source = source; }
std::string JsonCommand::GetClientId() const { return m_clientId; }
void JsonCommand::SetClientId(const std::string& clientId) { m_clientId = clientId; }
unsigned int JsonCommand::GetSourceFlag() const { return m_sourceFlag; }
void JsonCommand::SetSourceFlag(unsigned int flag) { m_sourceFlag = flag; }
unsigned int JsonCommand::GetDestinationFlag() const { return m_destinationFlag; }
void JsonCommand::SetDestinationFlag(unsigned int flag) { m_destinationFlag = flag; }
int JsonCommand::GetVersion() const { return m_version; }
void JsonCommand::SetVersion(int version) { m_version = version; }
Json::Value& JsonCommand::GetExecution() { return m_execution; }
void JsonCommand::SetExecution(const Json::Value& execution) { m_execution = execution; }

std::vector<uint32_t> JsonCommand::GetBridgeFlag() const { return {7u, 6u, 9u}; }
