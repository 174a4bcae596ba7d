#include "app/LumeAppBase.h"
namespace Lume { void LumeAppBase::ExecuteDemoRecord() {} }
