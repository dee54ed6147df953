#include "tests/support/MainLoopThread.h"

#include <glib.h>

#include <future>

namespace testsupport {

namespace {

// Attaches `call` to the default context: it runs on the loop's thread, never
// on the caller's, even while the loop has not taken the context yet.
void RunInLoop(GSourceFunc call, void* data) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, call, data, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

gboolean SignalRunning(void* data) {
    static_cast<std::promise<void>*>(data)->set_value();
    return G_SOURCE_REMOVE;
}

gboolean Quit(void* loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

MainLoopThread::MainLoopThread() : m_loop(g_main_loop_new(nullptr, FALSE)) {
    std::promise<void> running;
    std::future<void> started = running.get_future();
    RunInLoop(SignalRunning, &running);
    m_thread = std::thread([this] { g_main_loop_run(m_loop); });
    started.wait();
}

MainLoopThread::~MainLoopThread() {
    RunInLoop(Quit, m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
}

}  // namespace testsupport
