#pragma once
// A listening socket on 127.0.0.1. Connections wait in its backlog until accepted, so one
// thread can play both ends.

#include <string>

#include "platform/backends/tcp_connect.h"

namespace kestrel::testing {

class LoopbackListener {
  public:
    // `receive_buffer`, when not 0, is the receive buffer the accepted connections get, so that
    // a peer that does not read holds back its far end soon.
    explicit LoopbackListener(int receive_buffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    HostPort where() const { return {"127.0.0.1", std::to_string(port_)}; }
    int port() const { return port_; }
    // The next connection, waiting at most `timeout_ms`; -1 when none came.
    int accept_one(int timeout_ms = 5000) const;

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace kestrel::testing
