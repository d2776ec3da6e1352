#include "update/ResCheckLogic.h"

namespace Vela::Scence::Launch {

ResCheckLogic::ResCheckLogic(Launch::ResCheckData& info) : m_info(info), m_rewrite(*this, info) {}

void ResCheckLogic::StartCheckRes() {}
void ResCheckLogic::StartCompareSandBoxVerAndApkVer() {}

}  // namespace Vela::Scence::Launch
