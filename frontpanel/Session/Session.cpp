#include "frontpanel/Session/Session.h"

#include "common/Sources/JsonConfigure/DaemonSettings.h"
#include "common/Sources/JsonCommand/CompactJson.h"
#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "common/Sources/Utils/JsonParser.h"
#include "common/Sources/Utils/Locker.h"
#include "frontpanel/IOManager/IO.h"
#include "frontpanel/Libraries/JsonMessage/JsonIO/JsonIOSet.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

const int kMqttKeepAlive = 60;  // seconds
const char* const kTopicFilter = "component/io/+";
const char* const kTopicBase = "component/io/";
const char* const kKeepAliveTopic = "component/keepalive/";
const char* const kOwnSource = "io";
const char* const kCommandTopic = "setting";
const unsigned int kWaitForCommand = 10;  // ms
const useconds_t kPassPause = 100000;     // us

void RemoveNewlines(std::string& text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
}

}  // namespace

uint16_t Session::generate_seed_ = 0;

Session::Session(const std::string& host, const int& port)
    : libX::utils::Core(),
      m_mqttClient(host, port, kMqttKeepAlive),
      m_receiver(
          CBMemberTranslator3<std::string, std::string, int, Session,
                              void (Session::*)(const std::string&, const std::string&, int)>(
              *this, &Session::ReceiveMsg)),
      m_keepAliveCallback(CBMemberTranslator1<void*, Session, void (Session::*)(void*)>(
          *this, &Session::SendKeepAlive)),
      m_commandReceiver(CBMemberTranslator1<JsonCommand&, Session, void (Session::*)(JsonCommand&)>(
          *this, &Session::RecvJsonCommand)),
      m_keepAliveTimerId(-1),
      m_received("", "", "", Json::Value(Json::arrayValue), 1, 4, "", -1) {
    m_mqttClient.AddFunctor(m_receiver);
    m_mqttClient.Start(GenID(10), kTopicFilter);
}

Session::~Session() {
    // The client's receivers are class-wide and outlive this object, and the
    // keepalive timer's table belongs to the thread: neither may reach a
    // destroyed session. A message being handed out is waited for by the
    // disconnect, before the queue it is pushed onto goes away.
    m_mqttClient.DelFunctor(m_receiver);
    if (LocalMqttClient::IsConnect()) {
        m_mqttClient.Disconnect();
    }
    if (m_keepAliveTimerId >= 0) {
        SysTemTimer::GetInstance()->CancelTimer(m_keepAliveTimerId);
        m_keepAliveTimerId = -1;
    }
}

int Session::AddIOManager(const std::string& mac) {
    IO* io = IO::Instance();
    io->AddFunctor(m_commandReceiver);
    io->SetMAC(mac);
    io->Start();
    return m_dbusManager.Start();
}

void Session::Run() {
    try {
        SysTemTimer::GetInstance()->Process();
        if (m_keepAliveTimerId == -1) {
            IO::Instance()->Inform("0000");
            XLOG(INFO, "Start keepalive timer");
            const int keepalive = DaemonSettings::Store().GetValue("component_keepalive").asInt();
            // A negative period wraps to an unsigned one that never comes due.
            m_keepAliveTimerId = SysTemTimer::GetInstance()->StartTimer(
                -1, static_cast<unsigned int>(keepalive), &m_keepAliveCallback, nullptr);
        }
        while (m_commands.TryPop(m_received)) {
            HandleReceived();
        }
        if (m_commands.Pop(m_received, kWaitForCommand)) {
            HandleReceived();
        }
        SysTemTimer::GetInstance()->Process();
        usleep(kPassPause);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void Session::HandleReceived() {
    // A command that fails costs itself alone: a flood of bad ones must not
    // hold back the good ones queued behind them for a pass each.
    try {
        Handle(m_received);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void Session::ReceiveMsg(const std::string& payload, const std::string& topic, int length) {
    try {
        if (length == 0) {
            XLOG(EROR, "Empty message");
            return;
        }
        Json::Value root;
        if (!JsonParser::Parse(payload, root) || !root.isObject()) {
            XLOG(EROR, "%s <-- : Received invalid message: %s", topic.c_str(), payload.c_str());
            return;
        }
        if (root.isMember("source") && root["source"].asString() == kOwnSource) {
            // Our own republished commands come back through the broker.
            return;
        }
        XLOG(INFO, "%s <--: %s", topic.c_str(), payload.c_str());

        if (!root.isMember("cmd") || !root.isMember("reqid") || !root.isMember("objects") ||
            !root["objects"].isArray()) {
            return;
        }
        const Json::Value& objects = root["objects"];
        const Json::Value& element = objects[0u];
        if (!element.isMember("type") || !element.isMember("data") || !element["data"].isArray()) {
            return;
        }
        const std::string cmd = root["cmd"].asString();
        const std::string reqid = root["reqid"].asString();
        const std::string type = element["type"].asString();
        const Json::Value data = element["data"];
        const std::string dataText = libX::utils::CompactJson(data);
        XLOG(DBUG,
             "Parse message successfully \n\tTOPIC:\t %s \n\tCMD:\t %s \n\tREQID:\t %s "
             "\n\tTYPE:\t %s \n\tDATA:\t %s",
             topic.c_str(), cmd.c_str(), reqid.c_str(), type.c_str(), dataText.c_str());
        JsonCommand command(kCommandTopic, cmd, type, data, 1, 4, reqid, -1);
        RecvJsonCommand(command);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void Session::RecvJsonCommand(JsonCommand& command) {
    try {
        if (command.IsJsonAvailable()) {
            m_commands.Push(command);
        } else {
            XLOG(WARN, "wrong json");
        }
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void Session::Handle(JsonCommand& command) {
    const std::string commandId = command.GetCommandID();
    if (commandId != JsonCommand::CreateCommandID(kCommandTopic, "set", kOwnSource)) {
        SendToServer(command);
        return;
    }
    JsonIOSet ioSet;
    try {
        ioSet.Parse(command.GetData());
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
        LIBX_THROW(libX::utils::ExceptionNullPtr, "<<$%s(...)$end>>", commandId.c_str());
    }
    // An empty code is passed on too; the request thread drops it.
    IO::Instance()->Inform(ioSet.event_code);
}

bool Session::SendToServer(JsonCommand& command) {
    const std::string topic = command.GetTopic();
    if (topic.empty()) {
        XLOG(EROR, "Command %s: Topic not found", command.GetCommandID().c_str());
        return false;
    }
    command.SetSource(kOwnSource);
    const std::string text = command.GetFullStringCommand();
    XLOG(INFO, "%s --> SERVER: %s", topic.c_str(), text.c_str());
    return m_mqttClient.Publish(kTopicBase + topic, text);
}

void Session::SendKeepAlive(void* /*unused*/) {
    XLOG(DBUG, "Sending keepalive to Warderd");
    JsonCommand keepalive(kKeepAliveTopic, "status", "keepalive", Json::Value(Json::arrayValue), 1,
                          4, "", -1);
    m_mqttClient.Publish(kKeepAliveTopic + libX::utils::HardwareInfo::GetProgramName(),
                         keepalive.GetFullStringCommand());
}

std::string Session::GenID(int length) {
    static const char alphanum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const unsigned int alphabetSize = sizeof(alphanum) - 1;
    std::string id;
    // srandom's state is process-wide: JsonCommand::GenID may be seeding it
    // on the network thread at this very moment.
    libX::utils::LockGuard guard(JsonCommand::GenIDLocker());
    srandom(static_cast<uint32_t>(std::time(nullptr)) * 10000u +
            static_cast<uint32_t>(generate_seed_));
    ++generate_seed_;
    for (int i = 0; i < length; ++i) {
        id += alphanum[static_cast<unsigned int>(random()) % alphabetSize];
    }
    return id;
}

std::string Session::ExecuteCommand(const char* command) {
    std::string result;
    try {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
        if (!pipe) {
            throw std::runtime_error("popen() failed!");
        }
        char buffer[128];
        while (fgets(buffer, sizeof(buffer), pipe.get()) != nullptr) {
            result += buffer;
        }
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
        return "";
    }
    RemoveNewlines(result);
    return result;
}
