#pragma once
// The texts of the server's version and list files, once fetched; "" until then. Owned by the
// check flow and kept across retries and reloads of the update scene.

#include <string>

namespace Vela::Scence::Launch {

struct ServerContents {
    std::string m_ServersContent_ver;
    std::string m_ServersContent_baseFile;
    std::string m_ServersContent_file;
};

}  // namespace Vela::Scence::Launch
