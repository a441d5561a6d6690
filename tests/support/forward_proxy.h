// SPDX-License-Identifier: Apache-2.0
#pragma once

// An HTTP forward proxy on a loopback address, for the tests of what goes
// through a proxy. It takes absolute-form GET requests ("GET
// http://host:port/path HTTP/1.1"), fetches each from its target over a
// fresh connection and hands the answer back as it came, whole. A host that
// is a name is looked up in the names the test gives, nowhere else; the
// target must be on loopback or one of the test namespace's own addresses
// (127/8, 203.0.113.10, 10.77.0.x). Anything else is answered 403, CONNECT
// and other methods 405, an unreachable target 502.

#include <map>
#include <string>
#include <vector>

#include "loopback/loopback_server.h"

namespace kestrane::test {

class ForwardProxy {
public:
    explicit ForwardProxy(std::map<std::string, std::string> names = {}, std::string address = "127.0.0.1");

    // "http://address:port", for http_proxy.
    std::string Url() const { return m_server.Url(""); }
    std::uint16_t Port() const { return m_server.Port(); }
    // The absolute targets asked for, forwarded or not, in order.
    std::vector<std::string> Targets() const;

private:
    loopback::Reply Forward(const loopback::ServedRequest& request) const;

    std::map<std::string, std::string> m_names;
    loopback::LoopbackServer m_server;
};

}  // namespace kestrane::test
