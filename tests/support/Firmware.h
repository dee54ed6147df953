#pragma once

#include <map>
#include <string>

namespace testsupport {

// Test-only signing keys of tests/fixtures/keys: "os", "app" (the development
// keys that a development build compiles in) and "stranger" (known to none).
std::string TestPrivateKey(const std::string& name);
std::string TestPublicKey(const std::string& name);

// `payload` followed by a 256-byte RSA PKCS#1 v1.5 signature, made with the
// private key in `privateKeyPem`, over the SHA-256 of the first 2048 bytes of
// the payload (fewer when the payload is shorter).
std::string SignFirmware(const std::string& payload, const std::string& privateKeyPem);

// MD5 as 32 lower-case hex digits.
std::string Md5Hex(const std::string& data);

// `count` bytes that do not compress (a fixed pseudo-random sequence).
std::string IncompressibleBytes(std::size_t count, unsigned int seed = 1);

// A gzip-compressed tar archive (made with the real tar) holding `files`:
// relative path -> content; directories are made as needed.
std::string MakeTarGz(const std::map<std::string, std::string>& files);

}  // namespace testsupport
