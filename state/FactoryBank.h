#pragma once

/** The factory bank embedded in every build: a "programs" document of UTF-8 XML text. */
namespace FactoryBank
{
const char* data() noexcept;
int size() noexcept;
} // namespace FactoryBank
