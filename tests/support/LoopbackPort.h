#pragma once

// Ports on 127.0.0.1 for the servers that tests start as processes of their own (squid, a KDC).
namespace testsupport {

// A port that nothing listens on now; the server that is started with it may still lose it to
// another, which its start then reports.
unsigned short FreeLoopbackPort();

// Whether something takes connections on the port.
bool LoopbackAccepts(unsigned short port);

} // namespace testsupport
