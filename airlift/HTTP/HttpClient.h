#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

struct curl_slist;

// The update daemon's HTTP client: one libcurl easy handle and its list of
// extra request headers, both owned. Transfers are synchronous on the calling
// thread; one client is never used by two threads at once (the daemon uses
// both of its clients from the main thread only).
//
// Every transfer is limited to the http and https schemes, redirects
// included, and verifies the server's certificate against the system's
// trust store, or against the CA bundle given with SetCaFile.
class HttpClient {
public:
    explicit HttpClient(bool debug);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Appends "name: value"; no de-duplication. Used by the next transfer
    // that applies the base options.
    void AddHeader(const std::string& name, const std::string& value);
    // Appends "name:", which keeps libcurl from sending a header of that name.
    void RemoveHeader(const std::string& name);
    // Frees the header list and returns every option to libcurl's default
    // (live connections and caches are kept).
    void ResetHeader();
    // Applies the base options: current headers, text callback, HTTP/1.1,
    // 3-second time-out, peer verification.
    void SetHeaders();

    // Largest answer body a text transfer keeps (1 MiB).
    static constexpr size_t kMaxAnswerBytes = 1024 * 1024;

    // POST/PUT of `body` (up to its first zero byte); answers the response
    // body whatever the HTTP status, or what arrived before a failure. A body
    // over kMaxAnswerBytes aborts the transfer, which then fails and answers
    // empty text.
    std::string Post(const std::string& url, const std::string& body);
    std::string Put(const std::string& url, const std::string& body);
    // GET with a 3-second time-out; true on any complete HTTP answer, whose
    // body is not kept (so it is not bounded either).
    bool Ping(const std::string& url);
    // GET of `url` into `stream`, which Download owns from the call on and
    // closes on every path. Redirects are followed, a status of 400 or more
    // fails, 600-second time-out, 10 ms pause before each chunk. A failed
    // download leaves what was written.
    bool Download(const std::string& url, FILE* stream);

    // Frees the handle; every later transfer fails.
    void Close();
    void SetDebugMode(bool& debug);
    // PEM bundle of the CAs that certify the update server, used in place of
    // the system's default bundle; empty (the default) keeps the system's.
    // Applies to later transfers, ResetHeader included.
    void SetCaFile(const std::string& path);

    // libcurl write callbacks: `user` is the std::string of a text transfer
    // (null: the body is discarded), or the FILE stream of a Download. The
    // text callback takes no chunk that would grow the string past
    // kMaxAnswerBytes and then empties it; it never throws.
    static size_t Callback(void* data, size_t size, size_t count, void* user);
    static size_t DownloadFile(void* data, size_t size, size_t count, void* user);

private:
    struct HeaderListFree {
        void operator()(curl_slist* list) const;
    };
    struct EasyCleanup {
        void operator()(void* handle) const;
    };

    void ApplyBaseOptions();
    // Schemes, peer verification and CA bundle; set again by every transfer
    // because ResetHeader drops them.
    void ApplyTransportSafety();

    std::unique_ptr<curl_slist, HeaderListFree> m_headers;
    std::unique_ptr<void, EasyCleanup> m_curl;
    bool m_debug;
    std::string m_caFile;
};
