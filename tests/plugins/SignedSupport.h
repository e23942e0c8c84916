// Signed envelopes made at test time and a scripted HTTP client, shared by the tests of the plug-in
// catalogue and of the update information.
#pragma once
#include <openssl/evp.h>

#include <functional>
#include <string>

#include "base/Http.h"
#include "base/Json.h"
#include "plugins/Signed.h"

namespace signedtest {

// An Ed25519 key made for this run, signing envelopes the way the web service does.
struct SigningKey {
    EVP_PKEY* key = nullptr;
    update::PublicKey pub{};
    SigningKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        size_t length = pub.size();
        EVP_PKEY_get_raw_public_key(key, pub.data(), &length);
    }
    ~SigningKey() { EVP_PKEY_free(key); }
    std::string Sign(const std::string& message) const {
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
        return std::string(reinterpret_cast<char*>(signature), length);
    }
};

inline const SigningKey& Key() {
    static SigningKey key;
    return key;
}

inline std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

inline std::string Envelope(const std::string& manifest, const SigningKey& key = Key(), int format = 1) {
    std::string text = "{\"format\":" + std::to_string(format) + ",\"manifest\":";
    json::WriteString(text, manifest);
    return text + ",\"signature\":\"" + Base64(key.Sign(manifest)) + "\"}";
}

inline std::string Sha256(const std::string& bytes) {
    update::HashHolder holder;
    update::StartSha256(holder);
    update::AddToHash(holder, bytes);
    return update::FinishSha256(holder);
}

// The scripted HTTP client: answers `status` and feeds `body` to the sink in pieces of `piece` bytes; an
// optional hook runs before each piece (a test cancels from there).
struct FakeServer {
    int status = 200;
    std::string body;
    size_t piece = 65536;
    std::wstring error;
    std::function<void(size_t)> beforePiece;
    http::Request seen;
    FakeServer() {
        http::SetSenderForTests([this](const http::Request& request, const http::Cancel* cancel, const http::Sink& sink) {
            seen = request;
            http::Response response;
            response.status = status;
            response.error = error;
            if (status == 0) return response;
            for (size_t at = 0; at < body.size(); at += piece) {
                if (beforePiece) beforePiece(at);
                if (cancel && cancel->Cancelled()) {
                    response.stopped = true;
                    return response;
                }
                if (status / 100 == 2 && !sink(std::string_view(body).substr(at, piece))) {
                    response.stopped = true;
                    return response;
                }
            }
            return response;
        });
    }
    ~FakeServer() { http::SetSenderForTests({}); }
};

}  // namespace signedtest
