#pragma once

#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Libraries/Utils/SigFunc.h"
#include "common/Mqtt/LocalMqttClient.h"
#include "common/Sources/JsonCommand/JsonCommand.h"
#include "common/Sources/Thread/Thread.h"
#include "common/Sources/Utils/Core.h"

#include <string>

// The update daemon's link to the local MQTT bus: owns the MQTT client,
// turns every received message into JsonCommands for its listeners and runs
// the keepalive thread that tells warderd the daemon is alive.
//
// Threads: construction, AddFunctor, Start and Process on the main thread;
// ReceiveMsg (and so every listener) on the MQTT network thread;
// SendKeepAlive on the keepalive thread. Listeners are objects the caller
// owns; they must outlive the session.
class MsgSession : public libX::utils::Core {
public:
    // Builds the client (host, port, MQTT keepalive 60 s) and registers the
    // receiver and the keepalive body. `keepalive` is the keepalive period in
    // seconds; 10 or less counts as 10. Connects nothing, starts no thread.
    MsgSession(const std::string& host, const int& port, const char* const& mac,
               const int& keepalive);
    // Unregisters the receiver, then cancels the keepalive thread and
    // disconnects the client.
    ~MsgSession() override;

    // Connects the client (topic filter "component/ota/+") and starts the
    // keepalive thread. Main thread, once.
    void Start();
    // Runs the calling thread's one-second timers (the client's reconnect
    // check); call on the thread that called Start.
    void Process();

    // Registers a command listener; an object has at most one (a second
    // registration replaces the first and moves it to the end).
    void AddFunctor(CBFunctor1<JsonCommand&> functor);
    // Removes the listener bound to the same object, if any.
    void DelFunctor(CBFunctor1<JsonCommand&> functor);

    // The client's receiver (MQTT network thread): one JsonCommand per usable
    // element of the message's "objects", handed to every listener. Messages
    // from this device's own MAC address are dropped without a trace.
    // Never throws.
    void ReceiveMsg(const std::string& payload, const std::string& topic, int length);
    // Keepalive thread body: publishes a keepalive at once, then once a period,
    // for as long as the thread runs. Returns null.
    void* SendKeepAlive(void* unused);
    // Runs a shell command and returns its output without newlines; empty on
    // failure.
    std::string ExecuteCommand(const char* command);

private:
    // One keepalive message on "component/keepalive/" + program name.
    void PublishKeepAlive();

    // Lets the keepalive thread be cancelled while the object lives. Being a
    // local with a destructor, it also makes a cancel unwind through the
    // keepalive loop's own frame first, which AddressSanitizer needs.
    class CancelWindow {
    public:
        CancelWindow();
        ~CancelWindow();
        CancelWindow(const CancelWindow&) = delete;
        CancelWindow& operator=(const CancelWindow&) = delete;

    private:
        int m_previous = 0;
    };

    LocalMqttClient m_mqttClient;
    CBFunctor3<std::string, std::string, int> m_receiver;
    CBFunctor1wRet<void*, void*> m_keepAliveBody;
    int m_keepalive;  // seconds; only the keepalive thread touches it once started
    std::string m_mac;
    SigFunc1<JsonCommand&> m_listeners;
    Thread m_keepAliveThread;
};
