#pragma once

namespace zl {

// Makes the item search, the item picker and the shop, account and tag
// picker the ones the entry forms open.
void InstallEntryPickers();

} // namespace zl
