// The demo reads the ports `vela devserver` took from the lines it prints.

#include "app/demo/DevServerProcess.h"

#include <gtest/gtest.h>

namespace Vela::App::Demo {
namespace {

TEST(DevServerPortTest, PortsAreReadFromTheUsualFormsOnly) {
    struct Case {
        std::string line;
        int port;
    };
    // The result 0 covers both a line without a port and a number that is no usable port. 65535 is
    // the largest port, so 65536 is refused, and the twenty-digit number would not even fit 64
    // bits. "HTTP Port=5001" shows that capitals and "=" are accepted.
    const Case cases[] = {
        {"vela devserver: game server tcp 127.0.0.1:40123", 40123},
        {"vela devserver: game services http://127.0.0.1:40124/", 40124},
        {"listening on localhost:8080", 8080},
        {"game server port 5000", 5000},
        {"HTTP Port=5001", 5001},
        {"127.0.0.1:0", 0},
        {"127.0.0.1:65536", 0},
        {"127.0.0.1:99999999999999999999", 0},
        {"127.0.0.1:", 0},
        {"no port here", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PortInLine(c.line), c.port) << c.line;
}

}  // namespace
}  // namespace Vela::App::Demo
