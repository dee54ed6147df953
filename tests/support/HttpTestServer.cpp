#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <json/json.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

const char kPython[] = "/usr/bin/python3";

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

size_t AppendText(void* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size * count);
    return size * count;
}

bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

std::vector<std::string> RecordedRequest::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& header : headers) {
        if (Lower(header.first) == Lower(name)) {
            values.push_back(header.second);
        }
    }
    return values;
}

HttpTestServer::HttpTestServer() : HttpTestServer(Options()) {}

HttpTestServer::HttpTestServer(const Options& options) : m_https(options.https) {
    const std::string scriptFile = m_dir.File("script.json");
    WriteFile(scriptFile, options.script.empty() ? "{}" : options.script);
    const std::string portFile = m_dir.File("port");
    const std::string logFile = m_dir.File("server.log");

    std::vector<std::string> args = {
        kPython,           TEST_SOURCE_DIR "/support/scripted_http_server.py",
        "--port",          std::to_string(options.port),
        "--port-file",     portFile,
        "--script",        scriptFile,
        "--requests-file", m_dir.File("requests.jsonl")};
    if (m_https) {
        args.push_back("--tls-dir");
        args.push_back(m_dir.File("tls"));
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start the test HTTP server");
    }

    bool exited = false;
    const bool ready = WaitFor(
        [&] {
            exited = Exited(m_pid);
            return exited || !ReadFile(portFile).empty();
        },
        std::chrono::seconds(30));
    if (exited) {
        m_pid = -1;
    }
    if (!ready || exited) {
        Stop();
        throw std::runtime_error("test HTTP server did not start: " + ServerLog());
    }
    m_port = std::stoi(ReadFile(portFile));
}

HttpTestServer::~HttpTestServer() { Stop(); }

void HttpTestServer::Stop() {
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGTERM);
    if (!WaitFor([&] { return Exited(m_pid); }, std::chrono::seconds(10))) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

std::string HttpTestServer::BaseUrl() const {
    return std::string(m_https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::string HttpTestServer::ServerLog() const { return ReadFile(m_dir.File("server.log")); }

std::string HttpTestServer::Control(const std::string& method, const std::string& path,
                                    const std::string& body) const {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("curl_easy_init failed");
    }
    std::string answer;
    const std::string url = Url(path);
    const std::string ca = CaFile();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    if (m_https) {
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.c_str());
    }
    if (method == "POST") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        throw std::runtime_error("test HTTP server control " + path +
                                 " failed: " + curl_easy_strerror(result));
    }
    return answer;
}

void HttpTestServer::SetScript(const std::string& json) {
    Control("POST", "/__control/script", json);
}

void HttpTestServer::ClearRequests() { Control("POST", "/__control/reset", ""); }

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    return ReadRecordedRequests(m_dir.File("requests.jsonl"));
}

std::vector<RecordedRequest> ReadRecordedRequests(const std::string& path) {
    std::vector<RecordedRequest> requests;
    std::istringstream lines(ReadFile(path));
    std::string line;
    Json::Reader reader;
    while (std::getline(lines, line)) {
        Json::Value record;
        // A line still being written has no newline yet and does not parse.
        if (line.empty() || !reader.parse(line, record) || !record.isObject()) {
            continue;
        }
        RecordedRequest request;
        request.method = record["method"].asString();
        request.path = record["path"].asString();
        for (const Json::Value& header : record["headers"]) {
            request.headers.emplace_back(header[0].asString(), header[1].asString());
        }
        request.body = FromHex(record["body_hex"].asString());
        requests.push_back(request);
    }
    return requests;
}

bool HttpTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const {
    return WaitFor([&] { return Requests().size() >= count; }, deadline);
}

RefusingPort::RefusingPort() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    m_port = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

std::string RefusingPort::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace testsupport
