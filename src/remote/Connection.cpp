#include "remote/Sftp.h"

namespace sftp {

Connection::Connection(std::string user, std::string host, int port, Options options)
    : user(std::move(user)), host(std::move(host)), port(port), options(std::move(options)) {}

void Connection::Stop() {
    stopping.store(true);
    cancelRequested.store(true);
}

}  // namespace sftp
