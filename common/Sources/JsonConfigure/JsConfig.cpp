#include "common/Sources/JsonConfigure/JsConfig.h"

#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/JsonParser.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

std::string JsConfig::m_fileConfig;
Json::Value JsConfig::m_jsonVal;
JsConfig* JsConfig::pInstance_ = nullptr;

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // close() of a written file can be the first to report a failed write.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` names once its symbolic links are followed; `path` itself
// when it is no link. A missing target is still named: writing through the
// link creates it. False, errno set, for a loop or a link that cannot be read.
bool FollowLinks(const std::string& path, std::string& target) {
    const int kMaxHops = 40;  // as the kernel allows
    target = path;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        struct stat link;
        if (lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), buffer, sizeof(buffer));
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) == sizeof(buffer)) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(buffer, static_cast<std::size_t>(length));
        target = next[0] == '/' ? next : DirectoryOf(target) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// A reader (or a power cut) sees the old text or the new one, never a cut
// file: the text goes to a sibling file that is renamed over the target only
// once it is on disk. A configuration path that is a symbolic link (kept on
// persistent storage, say) stays one: the sibling goes beside the file it
// points to. A failure leaves the file untouched and no sibling behind.
void ReplaceFile(const std::string& path, const std::string& text) {
    std::string target;
    if (!FollowLinks(path, target)) {
        XLOG(EROR, "Write file [%s] failed: %s", path.c_str(), std::strerror(errno));
        return;
    }
    const std::string temp = target + ".tmp";
    FileDescriptor file(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    bool written = file.Get() >= 0;
    if (written) {
        // Keep the mode the old file had, as rewriting it in place did.
        struct stat old;
        if (stat(target.c_str(), &old) == 0) {
            fchmod(file.Get(), old.st_mode & 07777);
        }
        written = WriteAll(file.Get(), text) && fsync(file.Get()) == 0;
        written = file.Close() && written;
        written = written && rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!written) {
        const int error = errno;
        unlink(temp.c_str());
        XLOG(EROR, "Write file [%s] failed: %s", path.c_str(), std::strerror(error));
        return;
    }
    // The rename itself lives in the directory.
    FileDescriptor dir(open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        fsync(dir.Get());
    }
}

}  // namespace

JsConfig::JsConfig() {
    std::ifstream in(m_fileConfig.c_str());
    if (!in.is_open()) {
        return;
    }
    // Comments are accepted but not kept; a parse error leaves whatever was
    // read before it, and callers then see the missing keys as null.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JsonParser::Parse(text, m_jsonVal);
}

JsConfig::~JsConfig() = default;

void JsConfig::SetFileConfigPath(std::string& path) {
    path.erase(std::remove(path.begin(), path.end(), ' '), path.end());
    m_fileConfig = path;
}

JsConfig* JsConfig::GetInstance() {
    if (pInstance_ == nullptr && !m_fileConfig.empty()) {
        pInstance_ = new JsConfig();
    }
    return pInstance_;
}

void JsConfig::ResetInstance() {
    if (pInstance_ == nullptr) {
        return;
    }
    delete pInstance_;
    pInstance_ = nullptr;
    // A document that was not an object cannot be cleared member-wise; either
    // way the next load starts from nothing.
    if (m_jsonVal.isObject()) {
        m_jsonVal.clear();
    } else {
        m_jsonVal = Json::Value();
    }
}

Json::Value JsConfig::GetValue(const std::string& key) {
    libX::utils::LockGuard guard(m_locker);
    Json::Value result;
    // find() throws the library's exception when the document is not an object.
    const Json::Value* member = m_jsonVal.find(key.data(), key.data() + key.size());
    if (member != nullptr) {
        result = *member;
    }
    return result;
}

void JsConfig::SetValue(const std::string& key, const std::string& value) {
    XLOG(DBUG, "SetValue key[%s] value[%s]", key.c_str(), value.c_str());
    libX::utils::LockGuard guard(m_locker);
    Store(key, Json::Value(value));
}

void JsConfig::SetValue(const std::string& key, const char* value) {
    SetValue(key, std::string(value != nullptr ? value : ""));
}

void JsConfig::SetValue(const std::string& key, int value) {
    XLOG(DBUG, "SetValue key[%s] value[%d]", key.c_str(), value);
    libX::utils::LockGuard guard(m_locker);
    Store(key, Json::Value(value));
}

void JsConfig::SetValue(const std::string& key, bool value) {
    XLOG(DBUG, "SetValue key[%s] value[%s]", key.c_str(), value ? "true" : "false");
    libX::utils::LockGuard guard(m_locker);
    Store(key, Json::Value(value));
}

void JsConfig::SetValue(const std::string& key, const Json::Value& value) {
    XLOG(DBUG, "SetValue key[%s] value[%s]", key.c_str(), value.toStyledString().c_str());
    libX::utils::LockGuard guard(m_locker);
    Store(key, value);
}

void JsConfig::Store(const std::string& key, const Json::Value& value) {
    // operator[] turns a null document into an object and throws for any
    // other non-object document.
    m_jsonVal[key] = value;
    Json::StyledWriter writer;
    ReplaceFile(m_fileConfig, writer.write(m_jsonVal));
}
