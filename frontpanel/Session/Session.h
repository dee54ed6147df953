#pragma once

#include "common/Libraries/Utils/BlockingQueue.h"
#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Mqtt/LocalMqttClient.h"
#include "common/Sources/JsonCommand/JsonCommand.h"
#include "common/Sources/Utils/Core.h"
#include "frontpanel/Session/Unix/DBusManager.h"

#include <cstdint>
#include <string>

// The IO manager daemon's link to the local MQTT bus and the owner of its
// main loop: owns the MQTT client, queues every usable message under
// "component/io/" as a JsonCommand, hands LED event codes to IO on the main
// thread and publishes every other command again with source "io". It also
// sends the keepalive from the main thread's one-second timers and starts the
// D-Bus name owner.
//
// Threads: construction, AddIOManager, Run, Handle, SendToServer,
// SendKeepAlive and destruction on the main thread (the one whose SysTemTimer
// table holds the client's reconnect check and the keepalive timer);
// ReceiveMsg and RecvJsonCommand on the MQTT network thread. The command
// queue is the only hand-over between the two.
class Session : public libX::utils::Core {
public:
    // Builds the client (host, port, MQTT keepalive 60 s), registers the
    // receiver and starts the client with a GenID(10) client id and the topic
    // filter "component/io/+". An unreachable broker is retried by the
    // client's own 30-second check.
    Session(const std::string& host, const int& port);
    // Stops messages from reaching the session and cancels the keepalive
    // timer; the client is disconnected with its destruction.
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Builds IO, registers this session as its command receiver, gives it the
    // MAC address, starts its threads, then starts the D-Bus name owner; the
    // latter's result (0 or -1). Once.
    int AddIOManager(const std::string& mac);
    // One pass of the main loop, about 110 ms on a quiet bus: timers; on the
    // first pass "0000" to the LEDs and the keepalive timer; every queued
    // command; a wait of at most 10 ms for one more; timers; a 100 ms pause.
    // Never throws: a failing command is logged and the next one handled; any
    // other failure is logged and ends the pass.
    void Run();

    // The client's receiver (network thread): a usable message becomes one
    // command with topic "setting" from the first element of "objects", queued;
    // the daemon's own republished commands (source "io") are dropped silently.
    // Never throws.
    void ReceiveMsg(const std::string& payload, const std::string& topic, int length);
    // Queues a copy; blocks while 2048 commands wait. Any thread; never throws.
    void RecvJsonCommand(JsonCommand& command);
    // Acts on one command: the IO set command ("setting-set-io") informs IO of
    // its event code, anything else goes to SendToServer. Throws
    // libX::utils::ExceptionNullPtr for an IO set command without data.
    void Handle(JsonCommand& command);
    // Sets the source to "io" and publishes the command on "component/io/" +
    // its topic; false when it has no topic or the client refuses.
    bool SendToServer(JsonCommand& command);
    // Keepalive timer callback: one keepalive on "component/keepalive/" + the
    // program name.
    void SendKeepAlive(void* unused);

    // `length` characters drawn from [0-9A-Za-z], reseeding the process-wide
    // srandom generator under the same lock as JsonCommand::GenID. Any thread.
    static std::string GenID(int length);
    // Runs a shell command and returns its output without newlines; empty
    // when it cannot be started.
    std::string ExecuteCommand(const char* command);

private:
    // Handles m_received; logs what it throws.
    void HandleReceived();

    LocalMqttClient m_mqttClient;
    CBFunctor3<std::string, std::string, int> m_receiver;
    CBFunctor1<void*> m_keepAliveCallback;
    CBFunctor1<JsonCommand&> m_commandReceiver;
    int m_keepAliveTimerId;  // -1 until the first pass starts the timer
    libX::utils::BlockingQueue<JsonCommand, 2048> m_commands;
    JsonCommand m_received;  // main thread: the command Run is handling
    DBusManager m_dbusManager;

    static uint16_t generate_seed_;
};
