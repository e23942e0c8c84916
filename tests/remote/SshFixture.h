// What the SSH tests share: the servers that tests/remote/ssh_fixture.sh left beside the test programs,
// a script of answers to the session's questions with a record of what it asked, and loopback ports.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Text.h"
#include "remote/SshSession.h"
#include "support/TestSupport.h"

namespace sshtest {

using namespace sftp;

// What the fixture script left beside the test programs.
struct Servers {
    std::map<std::string, int> ports;
    std::string user, password;
    std::string keyscan;     // ssh-keyscan's line for OpenSSH's Ed25519 key
    std::string keyscanRsa;  // and for the RSA key of the server "rsa", whose only host key it is
    std::string error;
};

inline const Servers& TheServers() {
    static const Servers servers = [] {
        Servers s;
        const std::wstring folder = testsupport::TestBinFolder() + L"\\ssh_fixture\\";
        std::string ports;
        if (!ReadWholeFile(folder + L"ports", ports) || !ReadWholeFile(folder + L"user", s.user) ||
            !ReadWholeFile(folder + L"password", s.password) || !ReadWholeFile(folder + L"keyscan_ed25519", s.keyscan) ||
            !ReadWholeFile(folder + L"keyscan_rsa", s.keyscanRsa)) {
            s.error = "the SSH fixture is missing: run the tests through ctest, whose fixtures.ssh_server.start "
                      "starts the servers (tests/remote/Fixtures.cmake)";
            return s;
        }
        std::istringstream in(ports);
        std::string name;
        int port = 0;
        while (in >> name >> port) s.ports[name] = port;
        return s;
    }();
    return servers;
}

inline int Port(const char* name) { return TheServers().ports.count(name) ? TheServers().ports.at(name) : 0; }

// The answers a test gives, and what the session asked and reported.
struct Script {
    bool trustKey = true;
    std::vector<std::string> passwords;      // typed passwords, in order; none left cancels
    std::vector<std::string> promptAnswers;  // keyboard-interactive rounds, in order; none left cancels
    std::vector<std::string> passphrases;    // typed passphrases, in order; none left cancels
    std::optional<std::string> saved;        // the saved password, when one is
    std::vector<Question> asked;
    int savedAsked = 0;
    std::vector<std::string> remembered;
    std::vector<bool> states;
};

inline Options MakeOptions(Script& script, const std::wstring& userFile, const std::wstring& ownFile) {
    Options options;
    options.knownHostsFiles = {userFile, ownFile};
    options.ownKnownHosts = ownFile;
    options.ask = [&script](const Question& q) {
        script.asked.push_back(q);
        Answer answer;
        if (q.kind == 0 || q.kind == 1) {
            answer.accepted = script.trustKey;
        } else if (q.kind == 2 && !script.passwords.empty()) {
            answer.accepted = true;
            answer.responses = {script.passwords.front()};
            script.passwords.erase(script.passwords.begin());
        } else if (q.kind == 3 && !script.passphrases.empty()) {
            answer.accepted = true;
            answer.responses = {script.passphrases.front()};
            script.passphrases.erase(script.passphrases.begin());
        } else if (q.kind == 4 && !script.promptAnswers.empty()) {
            answer.accepted = true;
            answer.responses.assign(q.prompts.size(), script.promptAnswers.front());
            script.promptAnswers.erase(script.promptAnswers.begin());
        }
        return answer;
    };
    options.savedPassword = [&script] {
        ++script.savedAsked;
        return script.saved.value_or("");
    };
    options.rememberPassword = [&script](const std::string& password) { script.remembered.push_back(password); };
    options.stateChanged = [&script](bool open) { script.states.push_back(open); };
    return options;
}

inline std::optional<Error> TryOpen(Session& session) {
    try {
        session.Open();
        return std::nullopt;
    } catch (const Error& error) {
        return error;
    }
}

inline std::string Describe(const std::optional<Error>& error) {
    return error ? "kind " + std::to_string(error->kind) + " \"" + error->detail + "\"" : "opened";
}

inline std::vector<int> Kinds(const Script& script) {
    std::vector<int> kinds;
    for (const Question& q : script.asked) kinds.push_back(q.kind);
    return kinds;
}

// The line OpenSSH's server has on record once its key is trusted for the given port.
inline std::string RecordedLine(int port) {
    std::string line = TheServers().keyscan;
    size_t blank = line.find(' ');
    return "[127.0.0.1]:" + std::to_string(port) + line.substr(blank);
}

// The address of a port on 127.0.0.1.
inline Address Loopback(int port) {
    Address address;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<u_short>(port));
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(address.bytes.data(), &in, sizeof in);
    address.family = AF_INET;
    address.length = sizeof in;
    return address;
}

// A loopback port that nothing listens on: bound once by us, then let go.
inline int ClosedPort() {
    StartNetwork();
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    Address any = Loopback(0);
    bind(s, reinterpret_cast<const sockaddr*>(any.bytes.data()), any.length);
    sockaddr_in bound{};
    int length = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
    closesocket(s);
    return ntohs(bound.sin_port);
}

}  // namespace sshtest
