#include "airlift/HTTP/HttpClient.h"

#include "common/Sources/Log/Log.h"

#include <curl/curl.h>
#include <unistd.h>

namespace {

const long kTransferTimeoutSeconds = 3;
const long kDownloadTimeoutSeconds = 600;
const useconds_t kChunkPauseMicroseconds = 10000;
const char kAllowedSchemes[] = "http,https";

}  // namespace

void HttpClient::HeaderListFree::operator()(curl_slist* list) const { curl_slist_free_all(list); }

void HttpClient::EasyCleanup::operator()(void* handle) const { curl_easy_cleanup(handle); }

HttpClient::HttpClient(bool debug) : m_headers(nullptr), m_curl(curl_easy_init()), m_debug(debug) {
    if (!m_curl) {
        XLOG(EROR, "Can not create curl handle");
        return;
    }
    ApplyBaseOptions();
}

HttpClient::~HttpClient() {
    m_curl.reset();
    m_headers.reset();
}

void HttpClient::AddHeader(const std::string& name, const std::string& value) {
    const std::string line = name + ": " + value;
    // On failure curl_slist_append returns null and leaves the list as it
    // was, so only a successful append may replace it.
    curl_slist* list = curl_slist_append(m_headers.get(), line.c_str());
    if (list != nullptr) {
        m_headers.release();
        m_headers.reset(list);
    }
}

void HttpClient::RemoveHeader(const std::string& name) {
    const std::string line = name + ":";
    curl_slist* list = curl_slist_append(m_headers.get(), line.c_str());
    if (list != nullptr) {
        m_headers.release();
        m_headers.reset(list);
    }
}

void HttpClient::ResetHeader() {
    m_headers.reset();
    if (m_curl) {
        curl_easy_reset(m_curl.get());
    }
}

void HttpClient::SetHeaders() { ApplyBaseOptions(); }

void HttpClient::ApplyBaseOptions() {
    if (!m_curl) {
        return;
    }
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::Callback);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    ApplyTransportSafety();
}

void HttpClient::ApplyTransportSafety() {
    CURL* curl = m_curl.get();
    // An answer of the server (a link, a redirect) must never make the daemon
    // read a local file or speak another protocol.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedSchemes);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedSchemes);
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    if (!m_caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
    }
}

std::string HttpClient::Post(const std::string& url, const std::string& body) {
    std::string result;
    if (!m_curl) {
        XLOG(EROR, "Fail to post");
        return result;
    }
    ApplyBaseOptions();
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps its own copy, so no later transfer of this handle can
    // read the caller's body after it is gone.
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    if (curl_easy_perform(curl) != CURLE_OK) {
        XLOG(EROR, "Fail to post");
    }
    return result;
}

std::string HttpClient::Put(const std::string& url, const std::string& body) {
    std::string result;
    if (!m_curl) {
        XLOG(EROR, "Fail to put");
        return result;
    }
    ApplyBaseOptions();
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    if (m_debug) {
        XLOG(INFO, "HTTP: Put --> %s: %s", url.c_str(), body.c_str());
    }
    if (curl_easy_perform(curl) != CURLE_OK) {
        XLOG(EROR, "Fail to put");
    }
    return result;
}

bool HttpClient::Ping(const std::string& url) {
    if (!m_curl) {
        XLOG(EROR, "Ping Failed!");
        return false;
    }
    ApplyBaseOptions();
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(curl) != CURLE_OK) {
        XLOG(EROR, "Ping Failed!");
        return false;
    }
    return true;
}

bool HttpClient::Download(const std::string& url, FILE* stream) {
    struct StreamClose {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, StreamClose> file(stream);
    if (!m_curl) {
        XLOG(EROR, "Fail to download");
        return false;
    }
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (curl_easy_setopt(curl, CURLOPT_WRITEDATA, file.get()) != CURLE_OK) {
        XLOG(DBUG, "file is not open");
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::DownloadFile);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kDownloadTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    ApplyTransportSafety();
    const CURLcode result = curl_easy_perform(curl);
    // The handle must not keep pointing at the stream once it is closed.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    file.reset();
    if (result != CURLE_OK) {
        XLOG(EROR, "Fail to download");
        return false;
    }
    return true;
}

void HttpClient::Close() { m_curl.reset(); }

void HttpClient::SetDebugMode(bool& debug) { m_debug = debug; }

void HttpClient::SetCaFile(const std::string& path) { m_caFile = path; }

size_t HttpClient::Callback(void* data, size_t size, size_t count, void* user) {
    const size_t length = size * count;
    if (user == nullptr) {
        return length;
    }
    std::string& answer = *static_cast<std::string*>(user);
    // Any count short of `length` makes libcurl end the transfer with a write
    // error. Nothing may be thrown through libcurl's C frames, and a cut
    // answer must not be taken for a whole one, so what arrived is dropped.
    try {
        if (length > kMaxAnswerBytes || answer.size() > kMaxAnswerBytes - length) {
            std::string().swap(answer);
            XLOG(EROR, "Answer over %zu bytes: transfer aborted", kMaxAnswerBytes);
            return 0;
        }
        answer.append(static_cast<const char*>(data), length);
        return length;
    } catch (...) {
        std::string().swap(answer);
        return 0;
    }
}

size_t HttpClient::DownloadFile(void* data, size_t size, size_t count, void* user) {
    FILE* stream = static_cast<FILE*>(user);
    if (stream == nullptr) {
        XLOG(EROR, "No stream");
        return 0;
    }
    usleep(kChunkPauseMicroseconds);
    return std::fwrite(data, size, count, stream);
}
