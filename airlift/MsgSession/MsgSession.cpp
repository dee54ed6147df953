#include "airlift/MsgSession/MsgSession.h"

#include "common/Sources/JsonCommand/CompactJson.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/HardwareInfo.h"
#include "common/Sources/Utils/JsonParser.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace {

const int kMqttKeepAlive = 60;  // seconds
const char* const kTopicFilter = "component/ota/+";
const char* const kKeepAliveTopic = "component/keepalive/";
const int kMinKeepAlive = 10;  // seconds

void RemoveNewlines(std::string& text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
}

}  // namespace

MsgSession::MsgSession(const std::string& host, const int& port, const char* const& mac,
                       const int& keepalive)
    : libX::utils::Core(),
      m_mqttClient(host, port, kMqttKeepAlive),
      m_receiver(
          CBMemberTranslator3<std::string, std::string, int, MsgSession,
                              void (MsgSession::*)(const std::string&, const std::string&, int)>(
              *this, &MsgSession::ReceiveMsg)),
      m_keepAliveBody(
          CBMemberTranslator1wRet<void*, void*, MsgSession, void* (MsgSession::*)(void*)>(
              *this, &MsgSession::SendKeepAlive)),
      m_keepalive(keepalive),
      m_mac(mac != nullptr ? mac : ""),
      m_keepAliveThread(nullptr) {
    m_mqttClient.AddFunctor(m_receiver);
    m_keepAliveThread.AddFunctor(m_keepAliveBody);
}

MsgSession::~MsgSession() {
    // The client's receiver list is class-wide and outlives this object; a
    // message must never reach a destroyed session.
    m_mqttClient.DelFunctor(m_receiver);
}

void MsgSession::Start() {
    srandom(static_cast<unsigned int>(time(nullptr)));
    try {
        const std::string clientId = std::to_string(random() % 27042012 + 10);
        // A client that cannot be created is reported by the client itself;
        // the keepalive thread starts anyway.
        m_mqttClient.Start(clientId, kTopicFilter);
        m_keepAliveThread.Start(nullptr);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void MsgSession::Process() { SysTemTimer::GetInstance()->Process(); }

void MsgSession::AddFunctor(CBFunctor1<JsonCommand&> functor) { m_listeners.AddFunctor(functor); }

void MsgSession::DelFunctor(CBFunctor1<JsonCommand&> functor) { m_listeners.DelFunctor(functor); }

void MsgSession::ReceiveMsg(const std::string& payload, const std::string& topic, int length) {
    try {
        if (length == 0) {
            XLOG(EROR, "Empty message");
            return;
        }
        const std::string component = topic.find("control") != std::string::npos ? "control" : "";
        std::string sender = "SERVER";

        Json::Value root;
        if (!JsonParser::Parse(payload, root) || !root.isObject()) {
            XLOG(EROR, "%s <-- %s: Received invalid message: %s", component.c_str(), sender.c_str(),
                 payload.c_str());
            XLOG(INFO, "%s", payload.c_str());
            return;
        }
        if (root.isMember("source")) {
            // Our own messages come back through the broker; they are not news.
            if (root["source"].asString() == m_mac) {
                return;
            }
            sender = "MASTER";
        }
        XLOG(INFO, "OtaManager <-- %s: %s", sender.c_str(), payload.c_str());

        if (!root.isMember("cmd") || !root.isMember("reqid") || !root.isMember("objects") ||
            !root["objects"].isArray()) {
            XLOG(INFO, "%s", payload.c_str());
            return;
        }
        const Json::Value& objects = root["objects"];
        for (Json::ArrayIndex i = 0; i < objects.size(); ++i) {
            const Json::Value& element = objects[i];
            if (!element.isMember("type") || !element.isMember("data") ||
                !element["data"].isArray()) {
                continue;
            }
            const std::string cmd = root["cmd"].asString();
            const std::string reqid = root["reqid"].asString();
            const std::string type = element["type"].asString();
            const Json::Value data = element["data"];
            const std::string dataText = libX::utils::CompactJson(data);
            XLOG(DBUG,
                 "Parse message successfully \n\tTOPIC:\t %s \n\tCMD:\t %s \n\tREQID:\t %s "
                 "\n\tTYPE:\t %s \n\tDATA:\t %s",
                 component.c_str(), cmd.c_str(), reqid.c_str(), type.c_str(), dataText.c_str());
            JsonCommand command(component, cmd, type, data, 1, 4, reqid, -1);
            m_listeners.Raise(command);
        }
        XLOG(INFO, "%s", payload.c_str());
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
    }
}

void* MsgSession::SendKeepAlive(void* /*unused*/) {
    // The session's destructor cancels this thread. Only the sleep may be cut
    // short, never a publish that holds the client's locks.
    int cancelState = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    while (m_keepAliveThread.IsRunning()) {
        PublishKeepAlive();
        if (m_keepalive <= kMinKeepAlive) {
            m_keepalive = kMinKeepAlive;
        }
        CancelWindow window;
        sleep(static_cast<unsigned int>(m_keepalive));
    }
    pthread_setcancelstate(cancelState, nullptr);
    return nullptr;
}

MsgSession::CancelWindow::CancelWindow() {
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &m_previous);
}

MsgSession::CancelWindow::~CancelWindow() { pthread_setcancelstate(m_previous, nullptr); }

void MsgSession::PublishKeepAlive() {
    XLOG(DBUG, "Sending keepalive to Warderd");
    JsonCommand keepalive(kKeepAliveTopic, "status", "keepalive", Json::Value(Json::arrayValue), 1,
                          4, "", -1);
    m_mqttClient.Publish(kKeepAliveTopic + libX::utils::HardwareInfo::GetProgramName(),
                         keepalive.GetFullStringCommand());
}

std::string MsgSession::ExecuteCommand(const char* command) {
    std::string result;
    try {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
        if (!pipe) {
            XLOG(EROR, "popen() failed!");
            return "";
        }
        char buffer[128];
        while (fgets(buffer, sizeof(buffer), pipe.get()) != nullptr) {
            result += buffer;
        }
        RemoveNewlines(result);
    } catch (const std::exception& e) {
        XLOG_TEXT(EROR, e.what());
        return "";
    }
    return result;
}
