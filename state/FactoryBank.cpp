/*
 * Hands out the factory bank text and its byte count, both compiled into the build.
 */
#include "state/FactoryBank.h"

#include <FactoryBankData.h>

namespace FactoryBank
{
const char* data() noexcept { return FactoryBankData::FactoryBank_xml; }
int size() noexcept { return FactoryBankData::FactoryBank_xmlSize; }
} // namespace FactoryBank
