#pragma once

namespace zl {

// Makes the statement import dialog the one the import command opens.
void InstallNetBankImport();

} // namespace zl
